#include "platform/sdl/window.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine.h"
#include "platform/engine/startup_phases.h"
#include "platform/sdl/sdl_input.h"

namespace td {

namespace {
SDL_Window* Sdl(void* w) {
    return static_cast<SDL_Window*>(w);
}

// Whether a session message bus can be found without starting one: its address, or the usual socket.
bool SessionBusReachable() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && std::filesystem::exists(std::string(runtime) + "/bus", ec);
}

// SDL's video start asks the session bus for the screen saver and the input method. With no bus, the
// bus library forks the whole process to launch one (about 10 ms of start-up, and a daemon that would
// outlive the game) for calls that need a desktop's bus anyway: it is told there is none, for that start
// only. Work started by the settings' hook runs alongside the video start; it is finished before the
// environment is put back (the start-up workers only paint and synthesize and read no environment).
int InitVideo(const WindowSettings& settings) {
    const bool noBus = !SessionBusReachable();
    if (noBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // The event queue loads the bus library: done first, so nothing alongside waits on the loader for it.
    int status = SDL_InitSubSystem(SDL_INIT_EVENTS);
    if (status == 0 && settings.beforeVideoStart) settings.beforeVideoStart();
    const int events = status;
    if (status == 0) status = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (settings.afterVideoStart) settings.afterVideoStart();
    if (status != 0 && events == 0) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (noBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    return status;
}

// The video and the event queue started for it (the video start counts the queue once more itself).
void QuitVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
}  // namespace

Window::~Window() {
    Close();
}

bool Window::Open(const WindowSettings& settings, std::string& error) {
    if (InitVideo(settings) != 0) {
        error = Str("no display is available (", SDL_GetError(), ").");
        return false;
    }
    StartupPhases::Mark("window_video");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* w = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     settings.width, settings.height, flags);
    if (!w) {
        error = Str("the window could not be opened (", SDL_GetError(), ").");
        QuitVideo();
        return false;
    }
    StartupPhases::Mark("window_create");
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        error =
            "this computer's graphics driver does not offer OpenGL 3.3, which Tether Derby needs to draw.";
        Log::Debug(Str("OpenGL 3.3 core context: ", SDL_GetError()));
        SDL_DestroyWindow(w);
        QuitVideo();
        return false;
    }
    SDL_GL_MakeCurrent(w, ctx);
    window_ = w;
    context_ = ctx;
    fullscreen_ = settings.fullscreen;
    vsync_ = !settings.vsync;  // force the first call through
    SetVsync(settings.vsync);
    StartupPhases::Mark("window_context");
    inputReady_ = SdlInputInit();
    SdlInputAttachWindow(w);
    return true;
}

void Window::Close() {
    if (!window_) return;
    if (inputReady_) SdlInputShutdown();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(Sdl(window_));
    QuitVideo();
    window_ = nullptr;
    context_ = nullptr;
}

Window::Events Window::Poll() {
    Events out;
    SdlInputBeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        SdlInputHandleEvent(e);
        switch (e.type) {
            case SDL_QUIT:
                out.quit = true;
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11 ||
                    ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                     (e.key.keysym.mod & KMOD_ALT)))
                    ToggleFullscreen();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        out.resized = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (!background_) out.pause = background_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        if (background_) {
                            background_ = false;
                            out.pause = false;
                        }
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        out.quit = true;
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    return out;
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(Sdl(window_));
}

void Window::SetVsync(bool on) {
    if (on == vsync_ || !window_) return;
    vsync_ = on;
    // Adaptive vsync first, then plain; either may be refused by the driver.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::SetFullscreen(bool on) {
    if (!window_) return;
    if (on == fullscreen_) return;
    if (on) SDL_GetWindowSize(Sdl(window_), &windowedWidth_, &windowedHeight_);
    if (SDL_SetWindowFullscreen(Sdl(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen_ = on;
    // Without a window manager nobody restores the old size: ask for it.
    if (!on && windowedWidth_ > 0) SDL_SetWindowSize(Sdl(window_), windowedWidth_, windowedHeight_);
}

void Window::Resize(int width, int height) {
    if (window_) SDL_SetWindowSize(Sdl(window_), std::max(1, width), std::max(1, height));
}

void Window::DrawableSize(int& width, int& height) const {
    width = height = 0;
    if (window_) SDL_GL_GetDrawableSize(Sdl(window_), &width, &height);
}

float Window::Dpi() const {
    if (!window_) return 96.f;
    float ddpi = 0.f;
    int display = SDL_GetWindowDisplayIndex(Sdl(window_));
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.f) return ddpi;
    return 96.f;
}

}  // namespace td
