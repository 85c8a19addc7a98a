#pragma once
// The command line of tether-derby. Parsing never exits: it returns the options or a one-line reason.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace td {

struct Options {
    std::string command;  // "" plays the game; "simulate" runs headless matches
    bool help = false;
    bool version = false;
    bool developer = false;
    std::optional<std::string> dataDir;
    std::optional<uint32_t> seed;
    // Flags that belong to a command (simulate) and are read by it, in order.
    std::vector<std::pair<std::string, std::string>> extra;
};

struct ParseResult {
    Options options;
    std::string error;  // empty on success
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// Reads a whole decimal number in [min, max]; nothing for anything else (signs, junk, overflow).
std::optional<long long> ParseInteger(const std::string& text, long long min, long long max);

// $XDG_DATA_HOME/tether-derby (default ~/.local/share/tether-derby), overridden by TETHER_DERBY_HOME,
// then by --data-dir.
std::string ResolveDataDir(const Options& options);

}  // namespace td
