#pragma once
// The window's OpenGL context under X11, over its own connection to the X server. Loading the driver
// and its start on the X screen (the configurations it offers) are most of opening a window under Mesa
// and need neither SDL nor the window, so a worker does them while SDL starts its video. SDL's own way
// would start only after its video, then make and throw away a context of its own before the real one.
// The window, once SDL has made it with this configuration's visual, gets the context on the thread that
// draws.
#include <future>
#include <string>
#include <thread>

namespace td::gl {

class GlxContext {
  public:
    GlxContext() = default;
    ~GlxContext();
    GlxContext(const GlxContext&) = delete;
    GlxContext& operator=(const GlxContext&) = delete;

    // Starts the worker: the connection, the driver and the choice of a configuration. Call it while no
    // other thread loads libraries or changes the environment: the driver reads both as it starts, until
    // Wait returns.
    void Start();
    // The X visual to make the window with (the screen's default), as soon as the worker has its
    // connection; 0 without one.
    unsigned long WindowVisual();
    // Until the worker is done; true with a configuration found for that visual, else false with the
    // reason.
    bool Wait(std::string& why);
    // Makes the context (OpenGL 3.3 core) and makes it current on this thread, drawing into `window`:
    // an X window of the display `windowDisplay`, whose requests are flushed first so that the window
    // exists for this connection. False with the reason.
    bool Attach(void* windowDisplay, unsigned long window, std::string& why);
    bool attached() const { return window_ != 0; }
    void Swap();
    // 1 for vsync, -1 for adaptive vsync, 0 for none; false where the driver refuses.
    bool SetSwapInterval(int interval);
    // Lets go of the window (before it is destroyed) and ends the context and the connection.
    void Destroy();

  private:
    std::thread worker_;
    std::promise<unsigned long> visualPromise_;
    std::shared_future<unsigned long> visual_;
    void* display_ = nullptr;  // Display*
    void* config_ = nullptr;   // GLXFBConfig
    void* context_ = nullptr;  // GLXContext
    unsigned long window_ = 0;
    std::string why_;
};

}  // namespace td::gl
