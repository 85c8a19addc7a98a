#include "platform/sdl/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/engine.h"
#include "platform/engine/startup_phases.h"
#include "platform/sdl/sdl_input.h"

// Last: the X11 headers it brings define words (None, Status) that the engine's headers use.
#include <SDL_syswm.h>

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
// outlive the game) for calls that need a desktop's bus anyway: it is told there is none, for the start
// only. Work started by the settings' hook runs alongside the video start and reads the environment;
// it is put back by EndStart, once that work is done.
int InitVideo(const WindowSettings& settings, bool& busHidden, bool& inputReady) {
    busHidden = !SessionBusReachable();
    if (busHidden) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // The event queue loads the bus library: done first, so nothing alongside waits on the loader for it.
    int status = SDL_InitSubSystem(SDL_INIT_EVENTS);
    // So do the gamepads (the device library): before the hook's work, which may be loading the driver.
    if (status == 0) inputReady = SdlInputInit();
    if (status == 0 && settings.beforeVideoStart) settings.beforeVideoStart();
    const int events = status;
    if (status == 0) status = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (settings.afterVideoStart) settings.afterVideoStart();
    if (status != 0 && events == 0) SDL_QuitSubSystem(SDL_INIT_EVENTS);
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
    if (InitVideo(settings, busHidden_, inputReady_) != 0) {
        EndStart();
        error = Str("no display is available (", SDL_GetError(), ").");
        return false;
    }
    StartupPhases::Mark("window_video");
    settings_ = settings;
    const char* driver = SDL_GetCurrentVideoDriver();
    const unsigned long visual =
        settings.x11Context.visual && settings.x11Context.attach && driver && std::strcmp(driver, "x11") == 0
            ? settings.x11Context.visual()
            : 0;
    if (visual && OpenForeign(settings, visual)) return true;
    return OpenWithSdlContext(error);
}

unsigned Window::Flags() const {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings_.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    return flags;
}

bool Window::OpenWithSdlContext(std::string& error) {
    const WindowSettings& settings = settings_;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     settings.width, settings.height, Flags() | SDL_WINDOW_OPENGL);
    if (!w) {
        error = Str("the window could not be opened (", SDL_GetError(), ").");
        QuitVideo();
        EndStart();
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
        EndStart();
        return false;
    }
    SDL_GL_MakeCurrent(w, ctx);
    context_ = ctx;
    Adopt(w);
    SetVsync(settings.vsync);
    StartupPhases::Mark("window_context");
    return true;
}

bool Window::OpenForeign(const WindowSettings& settings, unsigned long visual) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", visual);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
    SDL_Window* w = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     settings.width, settings.height, Flags());
    SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    if (!w) return false;
    StartupPhases::Mark("window_create");
    Adopt(w);
    foreignPending_ = true;
    return true;
}

bool Window::FinishContext(const std::function<void()>& beforeSdlContext, std::string& error) {
    if (!foreignPending_) return true;
    foreignPending_ = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::string why = "no X11 window";
    if (SDL_GetWindowWMInfo(Sdl(window_), &info) && info.subsystem == SDL_SYSWM_X11 &&
        settings_.x11Context.attach(info.info.x11.display, info.info.x11.window, why)) {
        foreign_ = settings_.x11Context;
        SetVsync(settings_.vsync);
        StartupPhases::Mark("window_context");
        return true;
    }
    Log::Debug(Str("OpenGL context for the X11 window: ", why, "; SDL makes one instead"));
    if (beforeSdlContext) beforeSdlContext();
    SDL_DestroyWindow(Sdl(window_));
    window_ = nullptr;
    return OpenWithSdlContext(error);
}

void Window::EndStart() {
    if (busHidden_) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    busHidden_ = false;
}

void Window::Adopt(void* w) {
    window_ = w;
    fullscreen_ = settings_.fullscreen;
    vsync_ = !settings_.vsync;  // force the first call through
    SdlInputAttachWindow(Sdl(w));
}

void Window::Close() {
    EndStart();
    foreignPending_ = false;
    if (inputReady_) SdlInputShutdown();
    inputReady_ = false;
    if (!window_) return;
    if (foreign_.detach) foreign_.detach();
    foreign_ = {};
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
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
    if (!window_) return;
    if (foreign_.swap)
        foreign_.swap();
    else
        SDL_GL_SwapWindow(Sdl(window_));
}

void Window::SetVsync(bool on) {
    if (on == vsync_ || !window_) return;
    vsync_ = on;
    // Adaptive vsync first, then plain; either may be refused by the driver.
    if (foreign_.swapInterval) {
        if (on && foreign_.swapInterval(-1)) return;
        foreign_.swapInterval(on ? 1 : 0);
        return;
    }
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
    if (!window_) return;
    // An X11 window's pixels are its size; SDL's drawable size is for its own contexts.
    if (context_)
        SDL_GL_GetDrawableSize(Sdl(window_), &width, &height);
    else
        SDL_GetWindowSize(Sdl(window_), &width, &height);
}

float Window::Dpi() const {
    if (!window_) return 96.f;
    float ddpi = 0.f;
    int display = SDL_GetWindowDisplayIndex(Sdl(window_));
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.f) return ddpi;
    return 96.f;
}

}  // namespace td
