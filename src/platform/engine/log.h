#pragma once
// The log: levels to stderr and to log.txt in the data folder. Tests may attach a sink to read lines.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace td {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class Log {
  public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Write(LogLevel level, std::string_view message);
    static void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
    static void Info(std::string_view m) { Write(LogLevel::Info, m); }
    static void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
    static void Error(std::string_view m) { Write(LogLevel::Error, m); }

    // Opens (appends to) the log file; an empty path closes it.
    static bool SetFile(const std::string& path);
    // Lines below this level are dropped from stderr (the file and sinks still get Info and above).
    static void SetStderrLevel(LogLevel level);
    // Returns a token for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int token);
};

// Concatenates any streamable values into one text, for building log lines.
template <typename... Args>
std::string Str(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

}  // namespace td
