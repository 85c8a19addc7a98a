#include "platform/gl/driver_preload.h"

#include <string>

#include <epoxy/egl.h>

#include "platform/engine/background_task.h"
#include "platform/gl/egl_context.h"

namespace td::gl {

DriverPreload::~DriverPreload() {
    Release();
}

void DriverPreload::Release() {
    Wait();
    if (display_) eglTerminate(static_cast<EGLDisplay>(display_));
    display_ = nullptr;
}

void DriverPreload::Start() {
    if (worker_.joinable() || display_) return;
    worker_ = std::thread([this] {
        // The video start switches the process's locale meanwhile; the driver reads its settings files.
        UseClassicNumbersOnThisThread();
        std::string unavailable;
        display_ = InitializeSurfacelessDisplay(unavailable);
    });
}

void DriverPreload::Wait() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace td::gl
