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
    // A context made outside SDL for an X11 window: the visual the window is made with (0: none), then
    // the window handed to it (X11 display and window), its swaps, swap intervals and the end before the
    // window goes. Without one, on another window system or when it refuses, SDL makes the context.
    struct X11Context {
        std::function<unsigned long()> visual;
        std::function<bool(void* display, unsigned long window, std::string& why)> attach;
        std::function<void()> swap;
        std::function<bool(int interval)> swapInterval;
        std::function<void()> detach;
    } x11Context;
};

class Window {
  public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and makes its context current; false with one sentence in `error`. With a
    // context from outside (x11Context) the window is made at once and its context comes with
    // FinishContext.
    bool Open(const WindowSettings& settings, std::string& error);
    // Gives the window the context from outside. Where it is refused SDL makes one: `beforeSdlContext`
    // runs first, to finish whatever else calls SDL meanwhile. False with one sentence in `error`.
    bool FinishContext(const std::function<void()>& beforeSdlContext, std::string& error);
    // The start is over (no start-up work runs alongside any more): what the video start changed in the
    // environment is put back.
    void EndStart();
    void Close();
    bool isOpen() const { return window_ != nullptr; }
    void* sdlWindow() const { return window_; }  // SDL_Window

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
    // The window with the context given from outside; false when it would not take it.
    bool OpenForeign(const WindowSettings& settings, unsigned long visual);
    bool OpenWithSdlContext(std::string& error);
    unsigned Flags() const;
    // The window made: settings taken, input attached.
    void Adopt(void* window);
    WindowSettings settings_;
    bool foreignPending_ = false;
    bool busHidden_ = false;
    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    bool fullscreen_ = false;
    int windowedWidth_ = 0, windowedHeight_ = 0;
    bool vsync_ = true;
    bool background_ = false;
    bool inputReady_ = false;
    WindowSettings::X11Context foreign_;  // set while the window has a context from outside
};

}  // namespace td
