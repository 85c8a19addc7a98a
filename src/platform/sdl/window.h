#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context, resizable, windowed or borderless full
// screen (F11 and Alt+Enter), vsync as a setting, the drawable size from the high-DPI query.
#include <functional>
#include <optional>
#include <string>

namespace td {

struct WindowSettings {
    std::string title = "Tether Derby";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;
    // Run on this thread around the window system's start: the first once SDL's event queue (and the
    // bus library it loads) is up, the second when the start is over. Work started by the first runs
    // alongside the start and must be finished by the second.
    std::function<void()> beforeVideoStart;
    std::function<void()> afterVideoStart;
};

class Window {
  public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and makes its context current; false with one sentence in `error`.
    bool Open(const WindowSettings& settings, std::string& error);
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    struct Events {
        bool quit = false;
        bool resized = false;
        std::optional<bool> pause;  // the application went to the background (true) or came back
    };
    // Polls every pending event, hands each to the input backend and handles the window's own keys.
    Events Poll();
    void Swap();
    void SetVsync(bool on);
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    bool fullscreen() const { return fullscreen_; }
    // Asks for a new window size (in window units); the resize event follows.
    void Resize(int width, int height);
    void DrawableSize(int& width, int& height) const;
    float Dpi() const;

  private:
    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    bool fullscreen_ = false;
    int windowedWidth_ = 0, windowedHeight_ = 0;
    bool vsync_ = true;
    bool background_ = false;
    bool inputReady_ = false;
};

}  // namespace td
