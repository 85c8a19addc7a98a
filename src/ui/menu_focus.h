#pragma once
// MenuFocus: menus without a pointer. The screen on top (the top panel of the stack, else the open main
// menu) has one focused button, drawn with a ring; the arrow keys and the gamepad stick move the focus
// to the nearest button that way, Tab and Shift+Tab go through the buttons in reading order, Return,
// Space and the gamepad's A press it. Escape and B go back as everywhere (the screens' back key).
// A button of a scrolled list that takes the focus is scrolled into view; past the last button in a
// direction the arrows page through the screen's list.
// While a match is played nothing is focused: the arrow keys steer.
#include <vector>

#include "platform/ui.h"

namespace td {

class MenuFocus : public SingletonComponent<MenuFocus> {
  public:
    // The focused button, or null.
    Button* focused() const { return focused_.get(); }
    // The screen whose buttons take the focus now, or null.
    static GameObject* ActiveScreen();
    // The buttons of a screen that can be pressed now, in reading order (top row first).
    static std::vector<Button*> ButtonsOf(GameObject* screen);
    // The button nearest to `from` in the direction (x right, y up), or null.
    static Button* Nearest(const std::vector<Button*>& buttons, const Button* from, Vector2 direction);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    // Draws the ring over the focused button, when that button belongs to the canvas just drawn.
    void DrawRing(const Canvas& drawn) const;

  private:
    void Move(const std::vector<Button*>& buttons, Vector2 direction);
    void Focus(Button* button);
    Ref<Button> focused_;
    Ref<GameObject> screen_;
    bool shown_ = true;  // hidden after the pointer is used, back at the next key
    bool stickHeld_ = false;
    bool chosen_ = false;  // the player moved the focus on this screen
};

}  // namespace td
