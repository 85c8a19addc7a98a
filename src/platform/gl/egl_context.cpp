/*
 * Opens an EGL display that needs no window and makes an OpenGL 3.3 core context current on it.
 * Create gets the display from InitializeSurfacelessDisplay, which DriverPreload also calls on its
 * worker thread, then picks a config, creates the context and binds it. The members are set only
 * after the last step has succeeded; each earlier failure undoes its own steps, so Destroy has
 * nothing half-made to handle.
 */
#include "platform/gl/egl_context.h"

#include <epoxy/egl.h>

namespace td::gl {

EglContext::~EglContext() {
    Destroy();
}

void* InitializeSurfacelessDisplay(std::string& error) {
    // Asked before any egl call, because epoxy resolves those functions from the library it looks
    // for here.
    if (!epoxy_has_egl()) {
        error = "no EGL library";
        return nullptr;
    }
    EGLDisplay dpy = EGL_NO_DISPLAY;
    // Without a display the query covers client extensions, which can be read before anything is
    // initialised.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) {
        error = "EGL has no surfaceless platform";
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) {
        error = "EGL could not start";
        return nullptr;
    }
    return dpy;
}

bool EglContext::Create(std::string& error) {
    EGLDisplay dpy = InitializeSurfacelessDisplay(error);
    if (!dpy) return false;
    // The bound API belongs to the calling thread and starts as OpenGL ES, so eglCreateContext
    // would otherwise not make a desktop context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL offers no desktop OpenGL";
        eglTerminate(dpy);
        return false;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    EGLConfig* configPtr = &config;
    // No matching config is not yet a failure: a driver that allows contexts without one still
    // succeeds below.
    if (!eglChooseConfig(dpy, configAttribs, configPtr, 1, &count) || count == 0) config = nullptr;
    const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        error = "EGL could not create an OpenGL 3.3 core context";
        eglTerminate(dpy);
        return false;
    }
    // With no surface there is no default frame buffer, so drawing has to go to frame buffer
    // objects.
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        error = "EGL could not make the context current";
        eglDestroyContext(dpy, ctx);
        eglTerminate(dpy);
        return false;
    }
    display_ = dpy;
    context_ = ctx;
    return true;
}

void EglContext::Destroy() {
    if (!display_) return;
    // Unbound first: EGL keeps a destroyed context alive for as long as it is current on a thread.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    eglTerminate(display_);
    display_ = nullptr;
    context_ = nullptr;
}

}  // namespace td::gl
