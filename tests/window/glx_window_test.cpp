// Under X11 the window's context is made over a connection of the renderer's own: what it draws must
// reach the window SDL made (read back from the window itself, after the swap), and where that context
// is refused SDL's own context takes over.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/gl/glx_context.h"
#include "platform/sdl/window.h"

// Last: the X11 headers define words (None, Status) that other headers use.
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <epoxy/gl.h>

namespace td {
namespace {

bool Windowed() {
    return std::getenv("TD_WINDOW_XVFB") != nullptr;
}

// The pixel at the window's centre as the X server holds it after the frame was swapped in: what the
// player sees.
std::array<int, 3> ShownAfterSwap(Window& window, float r, float g, float b) {
    glClearColor(r, g, b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    window.Swap();
    glFinish();
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.sdlWindow()), &info)) return {-1, -1, -1};
    XSync(info.info.x11.display, False);
    XImage* image =
        XGetImage(info.info.x11.display, info.info.x11.window, w / 2, h / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {-1, -1, -1};
    const unsigned long px = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((px >> 16) & 0xff), static_cast<int>((px >> 8) & 0xff),
            static_cast<int>(px & 0xff)};
}

WindowSettings SmallWindow(gl::GlxContext& glx, bool refuse) {
    WindowSettings ws;
    ws.width = 160;
    ws.height = 90;
    ws.vsync = false;
    ws.beforeVideoStart = [&glx] { glx.Start(); };
    ws.x11Context.visual = [&glx] { return glx.WindowVisual(); };
    ws.x11Context.attach = [&glx, refuse](void* display, unsigned long xWindow, std::string& why) {
        if (!glx.Wait(why)) return false;
        if (refuse) {
            why = "refused by the test";
            return false;
        }
        return glx.Attach(display, xWindow, why);
    };
    ws.x11Context.swap = [&glx] { glx.Swap(); };
    ws.x11Context.swapInterval = [&glx](int interval) { return glx.SetSwapInterval(interval); };
    ws.x11Context.detach = [&glx] { glx.Destroy(); };
    return ws;
}

TEST(Windowed, AnX11WindowShowsWhatItsOwnContextDrawsAndSdlsWhereItIsRefused) {
    if (!Windowed()) GTEST_SKIP() << "needs a display (runs under xvfb-run)";
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "context refused" : "own context");
        gl::GlxContext glx;
        Window window;
        std::string error;
        ASSERT_TRUE(window.Open(SmallWindow(glx, refuse), error)) << error;
        bool sdlAsked = false;
        ASSERT_TRUE(window.FinishContext([&sdlAsked] { sdlAsked = true; }, error)) << error;
        window.EndStart();
        EXPECT_EQ(glx.attached(), !refuse);
        EXPECT_EQ(sdlAsked, refuse);
        int w = 0, h = 0;
        window.DrawableSize(w, h);
        EXPECT_EQ(w, 160);
        EXPECT_EQ(h, 90);
        // Two frames of different colours: each swap shows its own frame, not an earlier one.
        const std::array<int, 3> red = ShownAfterSwap(window, 1.f, 0.f, 0.f);
        EXPECT_GT(red[0], 200);
        EXPECT_LT(red[1] + red[2], 40);
        const std::array<int, 3> green = ShownAfterSwap(window, 0.f, 1.f, 0.f);
        EXPECT_GT(green[1], 200);
        EXPECT_LT(green[0] + green[2], 40);
        window.Close();
        EXPECT_FALSE(glx.attached());
    }
}

}  // namespace
}  // namespace td
