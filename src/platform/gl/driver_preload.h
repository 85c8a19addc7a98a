#pragma once
// Loading the OpenGL driver takes a good part of opening the window (under Mesa most of it is the
// driver and its compiler being mapped and relocated). The window system's own start needs neither, so
// a worker brings the driver in through EGL's display-less platform meanwhile; the window's context then
// finds it loaded. Where there is no such platform the worker gives up and nothing changes.
#include <thread>

namespace td::gl {

class DriverPreload {
  public:
    DriverPreload() = default;
    ~DriverPreload();
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;

    // Starts the worker. Call it while no other thread loads libraries or changes the environment:
    // the driver reads both as it starts.
    void Start();
    // Until the worker is done. The driver stays loaded until Release, so the window's context finds it;
    // that context must not be made before this returns: the two would start the driver's shared
    // state at once.
    void Wait();
    // Ends the worker's display once the window's context has its own hold on the driver: on a system
    // whose window context comes from another vendor, the preloaded driver is let go again.
    void Release();

  private:
    std::thread worker_;
    void* display_ = nullptr;  // EGLDisplay
};

}  // namespace td::gl
