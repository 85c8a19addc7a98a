#include "platform/gl/glx_context.h"

#include "platform/engine/background_task.h"

// Last: the X11 headers define words (None, Status) that other headers use.
#include <epoxy/glx.h>

namespace td::gl {

namespace {

Display* Dpy(void* d) {
    return static_cast<Display*>(d);
}

// An X error while the context is made (a server without the profile asked for) is a refusal to note,
// not the end of the program.
bool gRefused = false;
int NoteRefusal(Display*, XErrorEvent*) {
    gRefused = true;
    return 0;
}

}  // namespace

GlxContext::~GlxContext() {
    Destroy();
}

void GlxContext::Start() {
    if (worker_.joinable() || display_) return;
    visualPromise_ = {};
    visual_ = visualPromise_.get_future().share();
    worker_ = std::thread([this] {
        // The video start switches the process's locale meanwhile; the driver reads its settings files.
        UseClassicNumbersOnThisThread();
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy) {
            why_ = "no X display";
            visualPromise_.set_value(0);
            return;
        }
        display_ = dpy;
        const int screen = DefaultScreen(dpy);
        // The screen's own visual: the window can be made with it at once, before the driver is loaded.
        const VisualID visual = XVisualIDFromVisual(DefaultVisual(dpy, screen));
        visualPromise_.set_value(visual);
        int major = 0, minor = 0;
        if (!glXQueryVersion(dpy, &major, &minor) || major < 1 || (major == 1 && minor < 4) ||
            !epoxy_has_glx_extension(dpy, screen, "GLX_ARB_create_context_profile")) {
            why_ = "GLX 1.4 with the context profiles is missing";
            return;
        }
        const int attribs[] = {GLX_X_RENDERABLE,
                               True,
                               GLX_DRAWABLE_TYPE,
                               GLX_WINDOW_BIT,
                               GLX_RENDER_TYPE,
                               GLX_RGBA_BIT,
                               GLX_RED_SIZE,
                               8,
                               GLX_GREEN_SIZE,
                               8,
                               GLX_BLUE_SIZE,
                               8,
                               GLX_DEPTH_SIZE,
                               24,
                               GLX_DOUBLEBUFFER,
                               True,
                               None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(dpy, screen, attribs, &count);
        // The best of them (they come sorted) that draws with the window's visual.
        for (int i = 0; configs && i < count && !config_; ++i) {
            int id = 0;
            if (glXGetFBConfigAttrib(dpy, configs[i], GLX_VISUAL_ID, &id) == Success &&
                static_cast<VisualID>(id) == visual)
                config_ = configs[i];
        }
        if (configs) XFree(configs);
        if (!config_) why_ = "no double-buffered configuration with a depth buffer for the screen's visual";
    });
}

unsigned long GlxContext::WindowVisual() {
    return visual_.valid() ? visual_.get() : 0;
}

bool GlxContext::Wait(std::string& why) {
    if (worker_.joinable()) worker_.join();
    why = why_;
    return config_ != nullptr;
}

bool GlxContext::Attach(void* windowDisplay, unsigned long window, std::string& why) {
    Display* dpy = Dpy(display_);
    if (!dpy || !config_) {
        why = why_.empty() ? "not started" : why_;
        return false;
    }
    // The window was made over SDL's connection: it must reach the server before this one names it.
    XSync(Dpy(windowDisplay), False);
    const int attribs[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    gRefused = false;
    XErrorHandler old = XSetErrorHandler(NoteRefusal);
    GLXContext ctx =
        glXCreateContextAttribsARB(dpy, static_cast<GLXFBConfig>(config_), nullptr, True, attribs);
    XSync(dpy, False);
    if (ctx && !gRefused && glXMakeContextCurrent(dpy, window, window, ctx)) {
        XSync(dpy, False);
    }
    XSetErrorHandler(old);
    if (!ctx || gRefused || glXGetCurrentContext() != ctx) {
        if (ctx) {
            glXMakeContextCurrent(dpy, None, None, nullptr);
            glXDestroyContext(dpy, ctx);
        }
        why = "the driver refused an OpenGL 3.3 core context";
        return false;
    }
    context_ = ctx;
    window_ = window;
    return true;
}

void GlxContext::Swap() {
    if (window_) glXSwapBuffers(Dpy(display_), window_);
}

bool GlxContext::SetSwapInterval(int interval) {
    if (!window_) return false;
    Display* dpy = Dpy(display_);
    const int screen = DefaultScreen(dpy);
    if (epoxy_has_glx_extension(dpy, screen, "GLX_EXT_swap_control") &&
        (interval >= 0 || epoxy_has_glx_extension(dpy, screen, "GLX_EXT_swap_control_tear"))) {
        glXSwapIntervalEXT(dpy, window_, interval);
        return true;
    }
    if (interval >= 0 && epoxy_has_glx_extension(dpy, screen, "GLX_MESA_swap_control"))
        return glXSwapIntervalMESA(static_cast<unsigned>(interval)) == 0;
    return false;
}

void GlxContext::Destroy() {
    if (worker_.joinable()) worker_.join();
    Display* dpy = Dpy(display_);
    if (!dpy) return;
    if (context_) {
        if (glXGetCurrentContext() == context_) glXMakeContextCurrent(dpy, None, None, nullptr);
        glXDestroyContext(dpy, static_cast<GLXContext>(context_));
    }
    XCloseDisplay(dpy);
    display_ = config_ = context_ = nullptr;
    window_ = 0;
}

}  // namespace td::gl
