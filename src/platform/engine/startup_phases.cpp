/*
 * Keeps one process-wide book of start-up costs. Begin sets a baseline of time and resident
 * memory; Mark charges what has passed since the baseline to a name and moves the baseline on; End
 * closes the book but leaves its figures readable. Marks made before Begin or after End book
 * nothing.
 */
#include "platform/engine/startup_phases.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

#include <unistd.h>

namespace td {

namespace {

using Clock = std::chrono::steady_clock;

struct Phase {
    std::string name;
    double ms = 0;
    long residentKb = 0;  // growth of the resident set during the phase
};

struct Book {
    bool open = false;
    Clock::time_point last{};
    long lastResidentKb = 0;
    std::vector<Phase> phases;
};

long ResidentKb() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    // The kernel counts in pages: with 4096-byte pages, 300 resident pages give 1200 kB. An
    // unreadable file gives 0.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

Book& TheBook() {
    static Book book;
    return book;
}

}  // namespace

void StartupPhases::Begin() {
    Book& b = TheBook();
    b.open = true;
    b.last = Clock::now();
    b.lastResidentKb = ResidentKb();
    b.phases.clear();
}

bool StartupPhases::running() {
    return TheBook().open;
}

void StartupPhases::Mark(std::string_view phase) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    Book& b = TheBook();
    if (!b.open) return;
    Clock::time_point now = Clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - b.last).count();
    b.last = now;
    // Negative when the process gave memory back during the phase.
    long resident = ResidentKb(), grown = resident - b.lastResidentKb;
    b.lastResidentKb = resident;
    // A linear search keeps the phases in first-marked order; marks of 5 ms and 3 ms under one
    // name become one entry of 8 ms.
    for (Phase& p : b.phases)
        if (p.name == phase) {
            p.ms += ms;
            p.residentKb += grown;
            return;
        }
    b.phases.push_back({std::string(phase), ms, grown});
}

void StartupPhases::End() {
    TheBook().open = false;
}

std::vector<std::pair<std::string, double>> StartupPhases::Phases() {
    std::vector<std::pair<std::string, double>> out;
    for (const Phase& p : TheBook().phases)
        out.emplace_back(p.name, p.ms);
    return out;
}

double StartupPhases::ProcessAgeMs() {
    // Field 22 of /proc/self/stat is the start in clock ticks since boot; the name in field 2 may hold
    // spaces, so count from its closing parenthesis.
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last parenthesis is the right one, since the name may itself contain some.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0.0;
    // Skips the parenthesis and the space after it, so the first word read is field 3.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Discards fields 3 to 21, which leaves field 22 as the next to read.
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    long long startTicks = 0;
    if (!(fields >> startTicks)) return 0.0;
    // This clock also runs while the machine is suspended, as the start ticks do, so the two can
    // be subtracted.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - static_cast<double>(startTicks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string StartupPhases::JsonFields() {
    std::string out;
    for (const Phase& p : TheBook().phases) {
        char figures[160];
        std::snprintf(figures, sizeof figures, "\"startup_%s_ms\": %.1f, \"startup_%s_rss_kb\": %ld",
                      p.name.c_str(), p.ms, p.name.c_str(), p.residentKb);
        // The separator comes first, so the text can only follow a field already written to the
        // object.
        out += ", ";
        out += figures;
    }
    return out;
}

}  // namespace td
