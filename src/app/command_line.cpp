/*
 * Turns the program's arguments into Options and works out which data folder to use.
 * ParseCommandLine handles the general options itself and puts command flags, unchecked, into
 * Options::extra for the command to judge. The first fault ends the parse with a reason in
 * ParseResult::error. ResolveDataDir then combines the parsed --data-dir with the environment.
 * Only that function reads the environment; nothing here touches the disk.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <set>

namespace td {

namespace {
// Flags of commands that take a value; a command reads its own from Options::extra.
const std::set<std::string> kCommandValueFlags = {
    "--matches",      "--bots",       "--arena",  "--player",   "--edition",      "--remote-config",
    "--script",       "--screenshot", "--frames", "--size",     "--bench-frames", "--shadows",
    "--render-scale", "--seconds",    "--out",    "--services", "--quality",      "--frame-log"};
// Switches take no value and land in Options::extra with an empty text, so readers test for the
// name alone.
const std::set<std::string> kCommandSwitches = {"--offscreen", "--developer", "--muted"};
}  // namespace

// Accepts plain digits only, so the result is at least 0 even if min is negative. Leading zeros
// are fine: "007" gives 7. With a range of 0 to 64, "65" gives nothing. The limit of 19 characters
// is the length of the largest long long, 9223372036854775807.
std::optional<long long> ParseInteger(const std::string& text, long long min, long long max) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    // strtoll would skip leading spaces and accept a sign, so those are ruled out first.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // reject a good number. The check is still needed within 19 digits: 9999999999999999999
    // overflows.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return std::nullopt;
    return v;
}

// The names, ranges and defaults are written out by hand, so a flag added to the sets above or to
// the parser has to be added here too.
std::string UsageText() {
    return "usage: tether-derby [--data-dir DIR] [--seed N] [--developer] [--edition varnex|standard]\n"
           "                    [--script FILE] [--remote-config FILE] [--services FILE] [--offscreen]\n"
           "                    [--size WxH] [--frames N] [--screenshot FILE] [--bench-frames N]\n"
           "                    [--bots B] [--quality high|low] [--shadows on|off] [--render-scale P]\n"
           "                    [--frame-log FILE]\n"
           "       tether-derby simulate [--matches N] [--bots B] [--seed S] [--arena CODE]\n"
           "                             [--player autopilot|idle] [--remote-config FILE]\n"
           "                             [--edition varnex|standard] [--data-dir DIR]\n"
           "       tether-derby record --seconds N --size WxH --out FILE.webm [--muted]\n"
           "                           [--edition varnex|standard] [--seed S]\n"
           "       tether-derby --help | --version\n"
           "\n"
           "  --data-dir DIR   where saves live (default $XDG_DATA_HOME/tether-derby or\n"
           "                   ~/.local/share/tether-derby; TETHER_DERBY_HOME overrides the default)\n"
           "  --seed N         seed of the shared random generator (0 to 4294967295)\n"
           "  --developer      enable the developer keyboard shortcuts\n"
           "  --services FILE  addresses and keys of the outside services (JSON object of texts),\n"
           "                   over data/services.json and the data folder's services.json\n"
           "  --frame-log FILE one line per frame: its time, the time of each drawing pass and\n"
           "                   what was drawn or built for the first time (to find slow frames)\n"
           "  --script FILE    replay timed input, one event a line: TIME ACTION ARGS, TIME in\n"
           "                   seconds from the start (1/60 s a frame), '#' starts a comment;\n"
           "                   events run in order, none before the one above it finished:\n"
           "                     TIME press|move|release X Y   pointer at pixel X Y (origin bottom left)\n"
           "                     TIME key NAME [HOLD]          tap Escape, Left, Right, Up, Down, Space,\n"
           "                                                   Return, Backspace, Tab, A-Z or 0-9\n"
           "                     TIME keydown NAME | keyup NAME\n"
           "                     TIME click NAME [WAIT]        click the UI object NAME, retrying for\n"
           "                                                   up to WAIT seconds\n"
           "                     TIME quit                     end the program\n"
           "\n"
           "  simulate runs N matches (default 1) with B bots (default 8) on the virtual clock and\n"
           "  prints one JSON line per match. It answers every dialog the same way: the powerup\n"
           "  offer is declined, the revive is declined, result lists are closed, the coins are\n"
           "  claimed (never multiplied), a level-up is confirmed and keeping a lost win streak is\n"
           "  declined. --player autopilot (default) steers the player's car with the bots' logic\n"
           "  (keeping clear of swinging balls and inside the safe circle), its death being the\n"
           "  player's death; idle gives no input. --edition varnex (default)\n"
           "  or standard; --remote-config FILE serves remote values from a JSON file. SIGINT or\n"
           "  SIGTERM stops it after the match under way (status 130 or 143), its progress saved.\n"
           "\n"
           "  One copy of the game uses a data folder at a time; another one exits with status 1.\n"
           "\n"
           "  record plays autopilot matches offscreen for N seconds and encodes them as WebM\n"
           "  (VP8 at 30 frames a second, the game's sound as Opus unless --muted).\n";
}

// For "simulate --seed 7 --bots 4" the command is "simulate", the seed is 7 and extra holds
// ("--bots", "4"). A repeated --seed or --data-dir keeps the last value, while repeats in extra
// are all kept in order. Options read before a fault stay in the result, so callers must look at
// the error first.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    size_t i = 0;
    // Only the first argument can be a command. An empty one is not taken as such and ends up
    // refused in the loop as an unknown option.
    if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
        if (args[0] != "simulate" && args[0] != "record") {
            r.error = "unknown command '" + args[0] + "'";
            return r;
        }
        o.command = args[0];
        i = 1;
    }
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, so "--script --muted" names a file
        // "--muted". Advancing i keeps the loop from reading the value as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Only recorded, and parsing goes on: a fault in a later argument still sets the error.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--developer") {
            o.developer = true;
        } else if (a == "--data-dir") {
            std::string v;
            if (!value(v)) return r;
            // ResolveDataDir tests only whether the option was given, so an empty name would be
            // used as the folder.
            if (v.empty()) {
                r.error = "--data-dir needs a folder";
                return r;
            }
            o.dataDir = v;
        } else if (a == "--seed") {
            std::string v;
            if (!value(v)) return r;
            // The upper bound is the largest uint32_t, which makes the cast below exact:
            // 4294967296 is refused instead of wrapping to 0.
            auto n = ParseInteger(v, 0, 4294967295ll);
            if (!n) {
                r.error = "--seed takes a whole number from 0 to 4294967295, not '" + v + "'";
                return r;
            }
            o.seed = static_cast<uint32_t>(*n);
        } else if (kCommandValueFlags.count(a)) {
            // Neither the value nor whether the flag suits the command is checked here.
            std::string v;
            if (!value(v)) return r;
            o.extra.emplace_back(a, v);
        } else if (kCommandSwitches.count(a)) {
            o.extra.emplace_back(a, "");
        } else {
            r.error = "unknown option '" + a + "'";
            return r;
        }
    }
    return r;
}

// The first usable source wins, and an empty variable counts as unset. TETHER_DERBY_HOME is taken
// as the folder itself, while the other variables get a subfolder added. A relative XDG_DATA_HOME
// is passed over, as the XDG convention requires. Without HOME the folder lies under the current
// directory.
std::string ResolveDataDir(const Options& options) {
    if (options.dataDir) return *options.dataDir;
    if (const char* home = std::getenv("TETHER_DERBY_HOME"); home && *home) return home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        return std::string(xdg) + "/tether-derby";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tether-derby";
}

}  // namespace td
