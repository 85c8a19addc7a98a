#include "app/program.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/simulate_command.h"
#include "platform/engine.h"

namespace td {

namespace {
int Refuse(const std::string& reason) {
    std::cerr << "tether-derby: " << reason << "\n" << UsageText();
    return 2;
}

bool PrepareDataDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        std::cerr << "tether-derby: cannot use the data folder '" << dir << "': " << ec.message() << "\n";
        return false;
    }
    Log::SetFile(dir + "/log.txt");
    return true;
}
}  // namespace

int RunProgram(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseCommandLine(args);
    if (!parsed.error.empty()) return Refuse(parsed.error);
    const Options& o = parsed.options;
    if (o.help) {
        std::cout << UsageText();
        return 0;
    }
    if (o.version) {
        std::cout << "tether-derby " << TD_VERSION << "\n";
        return 0;
    }
    std::string dataDir = ResolveDataDir(o);
    if (!PrepareDataDir(dataDir)) return 1;
    if (o.seed) Random::InitState(*o.seed);
    Log::Info(Str("Data folder: ", dataDir));
    if (o.command == "simulate") {
        const int status = RunSimulate(o, dataDir);
        Log::SetFile("");
        return status;
    }

    Scene scene;
    Engine engine(scene);
    engine.RunVirtual(50, Time::kFixedDeltaTime);
    std::cout << "tether-derby: the engine ran " << Time::frameCount() << " frames headless\n";
    Log::SetFile("");
    return 0;
}

}  // namespace td
