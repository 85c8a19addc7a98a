#include "platform/gl/rasterizer_threads.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/engine/log.h"

namespace td::gl {

namespace {
// Threads beyond the usable CPUs; measured on two and three cores (more gained nothing further).
constexpr int kSpareThreads = 1;
// The driver takes no more than this.
constexpr int kMostThreads = 16;

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}
}  // namespace

int RasterizerThreadsFor(int cpus) {
    if (cpus < 2) return 0;
    return std::min(cpus + kSpareThreads, kMostThreads);
}

std::string ChooseRasterizerThreads() {
    std::string line;
    if (const char* own = std::getenv("LP_NUM_THREADS"); own && *own) {
        line = Str("Software renderer: LP_NUM_THREADS=", own, " is kept");
    } else {
        const int cpus = UsableCpus();
        const int threads = RasterizerThreadsFor(cpus);
        if (threads == 0) return "";
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        line = Str("Software renderer: ", threads, " drawing threads for ", cpus, " CPUs");
    }
    Log::Info(line);
    return line;
}

}  // namespace td::gl
