/*
 * Sends a message to up to three places: stderr, an optional file and the registered sinks. The
 * settings sit in one shared state object behind one mutex, which each public function defined
 * here takes. Write prints under that lock, so lines from several threads do not mix, but calls
 * the sinks only after letting it go.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/json_reader.h"

namespace td {

TD_JSON_ENUM(LogLevel, {"debug", LogLevel::Debug}, {"info", LogLevel::Info}, {"warning", LogLevel::Warning},
             {"error", LogLevel::Error})

namespace {
struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    LogLevel stderrLevel = LogLevel::Info;
    std::map<int, Log::Sink> sinks;
    int nextToken = 1;
};

LogState& State() {
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    return json_reader::EnumName(level);
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    std::map<int, Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        if (level >= s.stderrLevel)
            std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(message.size()), message.data());
        if (s.file && level >= LogLevel::Info) {
            std::time_t now = std::time(nullptr);
            std::tm tm{};
            gmtime_r(&now, &tm);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
            std::fprintf(s.file, "%s [%s] %.*s\n", stamp, LevelName(level), int(message.size()),
                         message.data());
            // Flushing after each line means that what was logged just before a crash has already
            // left the process's buffer.
            std::fflush(s.file);
        }
        // The sinks are copied so they can run unlocked: std::mutex is not recursive, so a sink
        // that logs or removes itself would otherwise deadlock. A sink removed by another thread
        // meanwhile can still get this one message.
        sinks = s.sinks;
    }
    std::string text(message);
    for (auto& [token, sink] : sinks)
        sink(level, text);
}

bool Log::SetFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::SetStderrLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().stderrLevel = level;
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int token = s.nextToken++;
    s.sinks[token] = std::move(sink);
    return token;
}

void Log::RemoveSink(int token) {
    std::lock_guard lock(State().mutex);
    State().sinks.erase(token);
}

}  // namespace td
