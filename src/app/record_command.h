#pragma once
// tether-derby record --seconds N --size WxH --out FILE.webm [--muted] [--edition E]: plays autopilot
// matches offscreen on the virtual clock and encodes what the camera saw (VP8, with the game's sound as
// Opus unless muted). The game's own trailers in data/videos/ and data/promo/ are made with it.
#include <string>

#include "app/command_line.h"

namespace td {

int RunRecord(const Options& options, const std::string& dataDir);

}  // namespace td
