#pragma once
// What a WebM clip says of itself in its container header: the document type, its tracks (codec, picture
// size, frame length) and its length, read from the Matroska elements without FFmpeg. The clip lists are
// made from this at start-up, so FFmpeg loads only when a clip really plays; the decoder still checks
// every clip it opens. The same limits as the decoder's: what this accepts, the decoder tries.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/video.h"

namespace td {

// Clips are small trailers; a file far beyond this is not one of ours.
constexpr size_t kMaxClipBytes = 32u << 20;

// The whole file, when it is no larger than a clip may be; false with a reason naming the path.
bool ReadClipFile(const std::string& path, std::string& bytes, std::string& error);

// False with a reason (worded as the decoder words it) when the bytes are not a WebM clip the game plays.
bool ReadWebmHeader(std::string_view bytes, VideoInfo& info, std::string& error);

}  // namespace td
