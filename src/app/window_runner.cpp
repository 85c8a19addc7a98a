/*
 * Runs the game in a window or offscreen, from the flags to the last save. RunWindowed obtains a
 * graphics context, builds the scene on a worker while its own thread prepares the renderer, then
 * loops: events, requests, one engine frame that draws through a phase hook, swap, measurements
 * and frame cap. Signal handlers and the two request functions only set atomics, which the loop
 * polls once a frame. Screenshots, benchmarks and scripts switch to a fixed step without vsync or
 * cap, and their results are written after the loop.
 */
#include "app/window_runner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "app/quit_signal.h"
#include "platform/engine/startup_phases.h"
#include "platform/gl/driver_preload.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/image_file.h"
#include "platform/gl/rasterizer_threads.h"
#include "platform/render.h"
#include "platform/sdl/window.h"
#include "presentation/game_quality_settings.h"

namespace td {

namespace {

// These are shared with signal handlers and callers outside the loop. A width of 0 means that no
// resize is waiting.
std::atomic<bool> gTerminate{false};
std::atomic<int> gRequestedWidth{0}, gRequestedHeight{0};
std::atomic<bool> gCloseRequested{false};

// A signal handler may do very little, so it only raises a flag; the loop leaves at its next check
// and the normal shutdown follows.
extern "C" void OnTerminateSignal(int) {
    gTerminate = true;
}

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An empty optional leaves the choice to the quality settings, and 0 for `frames` means no limit.
struct RunFlags {
    bool offscreen = false;
    std::string screenshot;
    long frames = 0;
    int width = 1280, height = 720;
    long benchFrames = 0;
    std::string frameLog;
    std::optional<bool> shadows;
    std::optional<bool> low;
    std::optional<float> renderScale;
    bool fixedStep = false;  // scripted runs step the clock by 1/60 s a frame, so a script replays alike
};

// Splits at the first 'x': "1280x720" gives 1280 and 720, while "8x720" is refused because 8 is
// under 16. Both numbers are checked before either is stored, so a refusal leaves `w` and `h`
// alone.
bool ParseSize(const std::string& v, int& w, int& h) {
    size_t x = v.find('x');
    if (x == std::string::npos) return false;
    auto a = ParseInteger(v.substr(0, x), 16, 8192), b = ParseInteger(v.substr(x + 1), 16, 8192);
    if (!a || !b) return false;
    w = static_cast<int>(*a);
    h = static_cast<int>(*b);
    return true;
}

// Returns an empty string on success, else the message for the first bad value. A flag not named
// here is passed over without complaint.
std::string ReadFlags(const Options& options, RunFlags& f) {
    for (const auto& [flag, value] : options.extra) {
        if (flag == "--offscreen") {
            f.offscreen = true;
        } else if (flag == "--screenshot") {
            if (value.empty()) return "--screenshot needs a file name";
            f.screenshot = value;
        } else if (flag == "--frames") {
            auto n = ParseInteger(value, 1, 10000000);
            if (!n) return "--frames takes a whole number from 1, not '" + value + "'";
            f.frames = static_cast<long>(*n);
        } else if (flag == "--size") {
            if (!ParseSize(value, f.width, f.height))
                return "--size takes WIDTHxHEIGHT (16 to 8192), not '" + value + "'";
        } else if (flag == "--bench-frames") {
            auto n = ParseInteger(value, 1, 1000000);
            if (!n) return "--bench-frames takes a whole number from 1, not '" + value + "'";
            f.benchFrames = static_cast<long>(*n);
        } else if (flag == "--frame-log") {
            if (value.empty()) return "--frame-log needs a file name";
            f.frameLog = value;
        } else if (flag == "--render-scale") {
            auto n = ParseInteger(value, 25, 100);
            if (!n) return "--render-scale takes a percentage from 25 to 100, not '" + value + "'";
            // A percentage becomes a factor: 75 gives 0.75.
            f.renderScale = static_cast<float>(*n) / 100.f;
        } else if (flag == "--script") {
            // Only the effect on the clock is handled here; the script's name in `value` is not
            // used.
            f.fixedStep = true;
        } else if (flag == "--shadows") {
            if (value != "on" && value != "off") return "--shadows takes on or off, not '" + value + "'";
            f.shadows = value == "on";
        } else if (flag == "--quality") {
            if (value != "high" && value != "low") return "--quality takes high or low, not '" + value + "'";
            f.low = value == "low";
        }
    }
    // A screenshot run needs an end, or it would go on until closed. Done after the loop so that
    // the order of the flags does not matter.
    if (!f.screenshot.empty() && f.frames == 0) f.frames = 3;
    return "";
}

// Finds the line that starts with `field`, which includes the colon, as in "VmRSS:   51200 kB".
// atol skips the blanks and stops at the unit, giving 51200. The result is 0 when the file or the
// field is absent.
long ResidentKilobytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// Takes its own copy to sort and interpolates between neighbours; `p` runs from 0 to 1. For 10,
// 20, 30, 40 and p = 0.5 the rank is 1.5, so the result is 20 + (30 - 20) * 0.5 = 25. `hi` is held
// at the last element, which p = 1 needs.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    double rank = p * static_cast<double>(v.size() - 1);
    auto lo = static_cast<size_t>(rank);
    size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (rank - static_cast<double>(lo));
}

// The columns must stay in the order WriteFrameLogLine prints them, since nothing else ties the
// two together.
void WriteFrameLogHeader(std::FILE* out) {
    std::fprintf(out, "frame\tms\trender_ms\tswap_ms");
    for (int p = 0; p < kRenderPassCount; ++p)
        std::fprintf(out, "\t%s", RenderPassName(static_cast<RenderPass>(p)));
    std::fprintf(
        out, "\tdraw_calls\ttriangles\tparticles\tlabels\tprograms_built\tmesh_uploads\ttexture_uploads\n");
}

// `ms` covers the whole frame with the swap, while the third column is the renderer's own figure.
void WriteFrameLogLine(std::FILE* out, long frame, double ms, double swapMs, const RenderStats& s) {
    std::fprintf(out, "%ld\t%.2f\t%.2f\t%.2f", frame, ms, s.frameMilliseconds, swapMs);
    for (double pass : s.passMilliseconds)
        std::fprintf(out, "\t%.2f", pass);
    std::fprintf(out, "\t%d\t%ld\t%d\t%d\t%d\t%d\t%d\n", s.drawCalls, s.triangles, s.particles, s.labels,
                 s.programsBuilt, s.meshUploads, s.textureUploads);
}

}  // namespace

// Only notes the wish; the loop applies it at the start of a later frame. RunWindowed clears the
// values when it starts, so a request made before that is lost.
void RequestWindowSize(int width, int height) {
    gRequestedWidth = width;
    gRequestedHeight = height;
}

void RequestWindowClose() {
    gCloseRequested = true;
}

// Returns 0 for a normal end, 1 when the window, renderer or screenshot fails, and 2 for a bad
// flag. `buildScene` runs on another thread and must not use the graphics context, which belongs
// to this one.
int RunWindowed(const Options& options, const std::string& dataDir, std::function<void(Scene&)> buildScene) {
    auto startTime = std::chrono::steady_clock::now();
    if (!StartupPhases::running()) StartupPhases::Begin();
    RunFlags flags;
    if (std::string bad = ReadFlags(options, flags); !bad.empty()) {
        std::cerr << "tether-derby: " << bad << "\n";
        return 2;
    }
    // The flags are global, so leftovers of an earlier run in the same process would end this one
    // at once.
    gTerminate = false;
    gCloseRequested = false;
    gRequestedWidth = gRequestedHeight = 0;
    auto oldTerm = std::signal(SIGTERM, OnTerminateSignal);
    auto oldInt = std::signal(SIGINT, OnTerminateSignal);
    // A destructor puts the former handlers back on every way out, early returns and exceptions
    // included.
    struct RestoreSignals {
        void (*term)(int);
        void (*intr)(int);
        ~RestoreSignals() {
            std::signal(SIGTERM, term);
            std::signal(SIGINT, intr);
        }
    } restore{oldTerm, oldInt};

    RenderQuality& quality = RenderQuality::Current();
    // Assigned even when empty, which clears the overrides of an earlier run.
    quality.shadowsOverride = flags.shadows;
    quality.lowOverride = flags.low;
    quality.renderScaleOverride = flags.renderScale;
    // True for runs whose output must be repeatable or timed; it turns off vsync and the frame cap
    // and fixes the step.
    bool measuring = flags.benchFrames > 0 || !flags.screenshot.empty() || flags.fixedStep;

    gl::ChooseRasterizerThreads();
    // The context: a window, or for offscreen runs EGL without any window, else SDL's offscreen driver.
    gl::EglContext egl;
    // Locals are destroyed in reverse order: the renderer declared below goes first, while the
    // window or EGL context it used still exists.
    gl::DriverPreload driver;
    Window window;
    // The font and sprites need no context: they are baked while the window opens.
    gl::Renderer renderer;
    renderer.Prepare(kFontPath);
    bool windowed = true;
    std::string error;
    if (flags.offscreen) {
        std::string eglError;
        if (egl.Create(eglError)) {
            windowed = false;
        } else {
            Log::Debug(
                Str("EGL offscreen context unavailable (", eglError, "); trying SDL's offscreen driver"));
            // Must be set before the window opens, because SDL reads the variable when its video
            // part starts. `windowed` stays true, so the rest of the function treats this as a
            // hidden window.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
    }
    if (windowed) {
        WindowSettings ws;
        ws.width = flags.width;
        ws.height = flags.height;
        ws.vsync = quality.vsync && !measuring;
        ws.hidden = flags.offscreen;
        // The preload starts before SDL's video and is waited for after it, so the two overlap and
        // the driver is ready before Open returns.
        ws.beforeVideoStart = [&driver] { driver.Start(); };
        ws.afterVideoStart = [&driver] {
            StartupPhases::Mark("window_video");
            driver.Wait();
            StartupPhases::Mark("driver_preload");
        };
        if (!window.Open(ws, error)) {
            std::cerr << "tether-derby: " << error << "\n";
            return 1;
        }
    }
    StartupPhases::Mark("window");

    // Only a screenshot reads the frame back; everything else draws straight into the window.
    renderer.SetKeepFrame(!windowed || !flags.screenshot.empty());
    int width = flags.width, height = flags.height;
    // A size of 0 is raised to 1. Width and height are then read back from Screen, so the renderer
    // and the game work with the same figures.
    auto updateSize = [&] {
        if (windowed) {
            window.DrawableSize(width, height);
            Screen::SetDpi(window.Dpi());
        }
        Screen::SetSize(std::max(1, width), std::max(1, height));
        width = Screen::width();
        height = Screen::height();
    };
    // Done before the build starts, so the scene finds the real screen size.
    updateSize();

    Scene scene;
    {
        // The scene is built on a worker while this thread compiles the shaders: on two cores the two
        // take about as long as the longer of them. Building needs no context, only text measured.
        renderer.PrepareText(kFontPath);
        // The stored level, read before the build starts to use the stores on its thread.
        const bool lit = !GameQualitySettings::StartsLow();
        // An exception that leaves a thread's function ends the program, so it is kept here and
        // thrown again on this thread after the join.
        std::exception_ptr buildFailure;
        std::atomic<bool> building{false};
        std::thread builder;
        if (buildScene) {
            // Raised before the thread starts; otherwise the warm-up could see false and stop
            // before the build had begun.
            building = true;
            builder = std::thread([&] {
                try {
                    buildScene(scene);
                } catch (...) {
                    buildFailure = std::current_exception();
                }
                // Reached after a failure too, so the warm-up does not go on waiting for a build
                // that is over.
                building = false;
            });
        }
        const bool ready = renderer.Init(kFontPath, error);
        if (ready) {
            // This thread would only wait for the build: the programs of the first frame are built
            // meanwhile. The lit level draws its picture straight into the window when nothing reads it.
            renderer.WarmPrograms(lit, lit && windowed && flags.screenshot.empty(),
                                  [&] { return building.load(); });
            StartupPhases::Mark("program_warmup");
        }
        // Joined on success and failure alike: destroying a thread that is still joinable ends the
        // program, and `buildFailure` may be read only once the worker is done.
        if (builder.joinable()) builder.join();
        if (buildFailure) std::rethrow_exception(buildFailure);
        if (!ready) {
            std::cerr << "tether-derby: " << error << "\n";
            return 1;
        }
    }
    (void)dataDir;
    Engine engine(scene);
    // Drawing happens inside engine.Frame, in its draw phase. The hook refers to local variables
    // and is removed before they go.
    int drawHook = scene.AddPhaseHook(FramePhase::Draw, [&] {
        StartupPhases::Mark("first_frame_logic");
        renderer.Render(scene, width, height, windowed);
        StartupPhases::Mark("first_frame_draw");
    });

    bool paused = false;
    // Passes on changes only, so repeated events, or leaving while already paused, do not send a
    // second notice.
    auto pause = [&](bool on) {
        if (on == paused) return;
        paused = on;
        scene.SendApplicationPause(on);
    };
    std::vector<double> frameMs;
    // Per pass, one figure per benchmarked frame; the window's swap counts as presenting.
    std::vector<std::vector<double>> passMs(kRenderPassCount);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> frameLog(nullptr, std::fclose);
    if (!flags.frameLog.empty()) {
        // A log that cannot be opened is only warned about; the run continues without it.
        frameLog.reset(std::fopen(flags.frameLog.c_str(), "w"));
        if (!frameLog)
            Log::Warning(
                Str("The frame log '", flags.frameLog, "' cannot be written: ", std::strerror(errno)));
        else
            WriteFrameLogHeader(frameLog.get());
    }
    // Timing passes waits for the rasteriser after each one. The benchmark's figures come from frames
    // after the warm-up, so its first frame is drawn as a player's is: the start-up figure stays real.
    RenderStats::timePasses = frameLog != nullptr;
    double firstFrameMs = 0.0, processStartupMs = 0.0;
    long frame = 0;
    // The benchmark's count outranks --frames, and 0 means to run until something asks to stop.
    long limit = flags.benchFrames > 0 ? flags.benchFrames + 10 : flags.frames;  // ten warm-up frames
    bool vsync = quality.vsync;
    // Taken after all the loading, so the first step does not contain the start-up time.
    auto last = std::chrono::steady_clock::now();
    int exitCode = 0;
    while (true) {
        auto frameStart = std::chrono::steady_clock::now();
        if (windowed) {
            Window::Events ev = window.Poll();
            if (ev.pause) pause(*ev.pause);
            if (ev.resized) updateSize();
            if (ev.quit) break;
        }
        if (gTerminate || QuitSignalReceived() || gCloseRequested || engine.quitRequested()) break;
        // The exchange takes the request and clears it in one step, so it is applied once.
        if (int rw = gRequestedWidth.exchange(0); rw > 0) {
            int rh = gRequestedHeight.exchange(0);
            if (windowed) {
                // SDL takes the new size at once; the window system's answer arrives as a resize event.
                window.Resize(rw, rh);
                updateSize();
            } else {
                width = rw;
                height = rh;
                Screen::SetSize(width, height);
            }
        }
        // The player may change the setting while the game runs; the window is told only when it
        // differs from the value last applied.
        if (windowed && !measuring && quality.vsync != vsync) {
            vsync = quality.vsync;
            window.SetVsync(vsync);
        }
        auto now = std::chrono::steady_clock::now();
        double real = std::chrono::duration<double>(now - last).count();
        last = now;
        // Pictures for files run on the virtual clock, so the same flags give the same picture.
        engine.Frame(measuring ? 1.0 / 60.0 : real);
        // Waiting for the drawing here charges its cost to this frame and not to a later one.
        if (measuring) renderer.Finish();
        auto swapStart = std::chrono::steady_clock::now();
        if (windowed) window.Swap();
        double swapMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - swapStart).count();
        ++frame;
        // Measured before the cap's sleep below, so it shows the work and the swap, not the idle
        // time.
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
        if (frame == 1) {
            StartupPhases::Mark("first_frame_swap");
            // The first picture must be complete before the start-up time is read.
            renderer.Finish();
            firstFrameMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startTime)
                    .count();
            StartupPhases::Mark("first_frame_finish");
            processStartupMs = StartupPhases::ProcessAgeMs();
            StartupPhases::End();
            // Pass timing begins with the second frame, well before the first one that is
            // recorded.
            if (flags.benchFrames > 0) RenderStats::timePasses = true;
            // The window's context holds the driver now; the worker's display is not needed.
            driver.Release();
        }
        // Frames 11 and later are recorded: --bench-frames 100 runs 110 frames and keeps 100
        // figures.
        if (flags.benchFrames > 0 && frame > 10) {
            frameMs.push_back(ms);
            const RenderStats& s = RenderStats::Last();
            for (int p = 0; p < kRenderPassCount; ++p)
                passMs[p].push_back(s.passMilliseconds[p] +
                                    (p == static_cast<int>(RenderPass::Present) ? swapMs : 0.0));
        }
        if (frameLog) WriteFrameLogLine(frameLog.get(), frame, ms, swapMs, RenderStats::Last());
        if (limit > 0 && frame >= limit) break;
        int cap = quality.frameRateCap;
        if (cap > 0 && !measuring) {
            // At a cap of 60 the budget is 16.7 ms, so a frame that took 10 ms sleeps for about
            // 6.7.
            double budget = 1000.0 / cap;
            double spent =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart)
                    .count();
            if (spent < budget)
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(budget - spent));
        }
    }

    if (!flags.screenshot.empty()) {
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        // Writing is tried only if the read succeeded. A failure sets the exit code but still goes
        // through the shutdown below.
        if (!renderer.ReadPixels(pixels, w, h) || !gl::WritePng(flags.screenshot, w, h, pixels)) {
            std::cerr << "tether-derby: could not write the screenshot '" << flags.screenshot << "'\n";
            exitCode = 1;
        }
    }
    if (flags.benchFrames > 0) {
        const RenderStats& s = RenderStats::Last();
        std::string passes;
        for (int p = 0; p < kRenderPassCount; ++p) {
            char one[64];
            std::snprintf(one, sizeof one, ", \"pass_%s_ms\": %.3f",
                          RenderPassName(static_cast<RenderPass>(p)), Percentile(passMs[p], 0.5));
            passes += one;
        }
        // One JSON object on one line. `startup_ms` counts from the entry of this function,
        // `process_startup_ms` from the start of the process. A run closed within the warm-up
        // reports 0 frames and medians of 0.
        std::printf(
            "{\"frames\": %zu, \"width\": %d, \"height\": %d, \"shadows\": %s, \"quality\": \"%s\", "
            "\"median_ms\": %.3f, "
            "\"p99_ms\": %.3f, "
            "\"startup_ms\": %.1f, \"rss_kb\": %ld, \"peak_rss_kb\": %ld, \"triangles\": %ld, "
            "\"draw_calls\": %d, "
            "\"render_scale\": %.2f, \"renderer\": \"%s\"%s, \"process_startup_ms\": %.1f%s}\n",
            frameMs.size(), width, height,
            quality.shadowsOverride.value_or(quality.shadows) ? "true" : "false",
            quality.pixelLightCount > 0 ? "high" : "low", Percentile(frameMs, 0.5), Percentile(frameMs, 0.99),
            firstFrameMs, ResidentKilobytes("VmRSS:"), ResidentKilobytes("VmHWM:"), s.triangles, s.drawCalls,
            quality.renderScaleOverride.value_or(quality.renderScale), renderer.glVersion().c_str(),
            passes.c_str(), processStartupMs, StartupPhases::JsonFields().c_str());
        std::fflush(stdout);
    }
    // Leaving: the pause moment first (stores are written there), then the quit.
    pause(true);
    scene.SendApplicationQuit();
    // Removed while the renderer and the sizes it refers to still exist.
    scene.RemovePhaseHook(drawHook);
    return exitCode;
}

}  // namespace td
