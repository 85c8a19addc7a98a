/*
 * Walks the nested elements of a clip's header and fills a VideoInfo from what they say. ReadHead
 * bounds each element inside its parent, Children steps from one to the next, and nested callbacks
 * in ReadWebmHeader collect the length and the tracks until the first cluster. The tracks are
 * judged after the walk, and the caller's info is written only when every check has passed. Texts
 * and offsets refer to the caller's bytes, so these must stay in place meanwhile.
 */
#include "platform/local/webm_header.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/local/webm_decoder.h"

namespace td {

namespace {

// Matroska element ids, marker bits included, as the format writes them.
constexpr uint32_t kEbml = 0x1A45DFA3, kDocType = 0x4282, kSegment = 0x18538067, kInfo = 0x1549A966,
                   kTimecodeScale = 0x2AD7B1, kDuration = 0x4489, kTracks = 0x1654AE6B, kTrackEntry = 0xAE,
                   kTrackType = 0x83, kCodecId = 0x86, kDefaultDuration = 0x23E383, kVideo = 0xE0,
                   kPixelWidth = 0xB0, kPixelHeight = 0xBA, kCluster = 0x1F43B675;
constexpr uint64_t kUnknownSize = ~0ull;
constexpr int kVideoTrack = 1, kAudioTrack = 2;

struct Element {
    uint32_t id = 0;
    size_t body = 0;  // where the contents start
    size_t end = 0;   // where they end (the parent's end for an element of unknown size)
};

// An element's head at `pos` inside [pos, limit): its id and size, each a variable-length number whose
// first byte says how many bytes follow.
std::optional<Element> ReadHead(std::string_view b, size_t pos, size_t limit) {
    // The first set bit gives the length: 0x42 starts with 01, so two bytes; 0x1A starts with
    // 0001, so four. Zero means no bit within the allowed length.
    auto width = [](unsigned char first, int most) {
        for (int n = 1; n <= most; ++n)
            if (first & (0x80u >> (n - 1))) return n;
        return 0;
    };
    if (pos >= limit) return std::nullopt;
    const int idBytes = width(static_cast<unsigned char>(b[pos]), 4);
    if (idBytes == 0 || pos + idBytes > limit) return std::nullopt;
    // Ids keep their marker bit, so bytes 0x42 0x82 give 0x4282 and compare equal to kDocType.
    Element e;
    for (int i = 0; i < idBytes; ++i)
        e.id = (e.id << 8) | static_cast<unsigned char>(b[pos + i]);
    pos += idBytes;
    if (pos >= limit) return std::nullopt;
    const auto first = static_cast<unsigned char>(b[pos]);
    const int sizeBytes = width(first, 8);
    if (sizeBytes == 0 || pos + sizeBytes > limit) return std::nullopt;
    // Sizes drop the marker: 0x40 0x05 has two bytes, the mask 0x3F leaves 0, and the next byte
    // makes 5. A lone 0xFF is all ones, which stands for an open size.
    uint64_t size = first & (0xFFu >> sizeBytes);
    bool allOnes = size == (0xFFu >> sizeBytes);
    for (int i = 1; i < sizeBytes; ++i) {
        const auto byte = static_cast<unsigned char>(b[pos + i]);
        allOnes = allOnes && byte == 0xFF;
        size = (size << 8) | byte;
    }
    e.body = pos + sizeBytes;
    if (allOnes) size = kUnknownSize;
    // Compared with the room left instead of adding first, so a huge size cannot wrap around; what
    // is too long ends at the parent's end.
    e.end = size == kUnknownSize || size > limit - e.body ? limit : e.body + static_cast<size_t>(size);
    // Only the segment and its clusters may run past the bytes there are (a cut-off clip plays what it
    // has) or leave their size open.
    if (size == kUnknownSize && e.id != kSegment && e.id != kCluster) return std::nullopt;
    if (size != kUnknownSize && size > limit - e.body && e.id != kSegment && e.id != kCluster)
        return std::nullopt;
    return e;
}

// Big-endian, at most eight bytes: 0x05 0x00 is 1280. An empty element gives 0.
uint64_t Unsigned(std::string_view b, const Element& e) {
    uint64_t v = 0;
    for (size_t i = e.body; i < e.end && i < e.body + 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[i]);
    return v;
}

double Float(std::string_view b, const Element& e) {
    const uint64_t bits = Unsigned(b, e);
    // The length picks the type: four bytes are a float, eight a double, and anything else counts
    // as 0.
    if (e.end - e.body == 4) {
        const auto narrow = static_cast<uint32_t>(bits);
        float f = 0.f;
        std::memcpy(&f, &narrow, sizeof f);
        return f;
    }
    if (e.end - e.body != 8) return 0.0;
    double d = 0.0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::string_view Text(std::string_view b, const Element& e) {
    std::string_view s = b.substr(e.body, e.end - e.body);
    return s.substr(0, s.find('\0'));  // strings may be padded with zeros
}

// Zeros mean the file did not say; a missing picture size is then refused as too small.
struct Track {
    int type = 0;
    std::string_view codec;
    int width = 0, height = 0;
    uint64_t frameNanoseconds = 0;
};

// Calls `each` for every child of `parent`; false when a child's head is damaged.
template <typename Each>
bool Children(std::string_view b, const Element& parent, Each each) {
    // A head takes at least two bytes, so pos moves on with every child and the loop ends.
    for (size_t pos = parent.body; pos < parent.end;) {
        std::optional<Element> child = ReadHead(b, pos, parent.end);
        if (!child) return false;
        // Stopping early still counts as success; a callback that finds damage reports it through
        // a captured flag.
        if (!each(*child)) return true;
        pos = child->end;
    }
    return true;
}

}  // namespace

bool ReadClipFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot read '" + path + "'";
        return false;
    }
    const auto size = static_cast<long long>(in.tellg());
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxClipBytes) {
        error = "'" + path + "' is larger than a clip may be";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    // A read that comes up short sets the failure state, so a half-filled buffer is not handed on
    // as a clip.
    if (!in) {
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

bool ReadWebmHeader(std::string_view b, VideoInfo& info, std::string& error) {
    auto fail = [&](const char* why) {
        error = why;
        return false;
    };
    std::optional<Element> ebml = ReadHead(b, 0, b.size());
    if (!ebml || ebml->id != kEbml) return fail("is not a WebM file");
    std::string_view docType = "matroska";  // the format's default
    if (!Children(b, *ebml, [&](const Element& e) {
            if (e.id == kDocType) docType = Text(b, e);
            return true;
        }))
        return fail("is not a WebM file");
    if (docType != "webm" && docType != "matroska") return fail("is not a WebM file");
    // The segment must follow directly after the first element; nothing in between is skipped.
    std::optional<Element> segment = ReadHead(b, ebml->end, b.size());
    if (!segment || segment->id != kSegment) return fail("is not a WebM file");

    uint64_t timecodeScale = 1000000;  // nanoseconds per tick, the format's default
    double duration = 0.0;
    std::vector<Track> tracks;
    bool tracksSeen = false, clusterSeen = false, damaged = false;
    const bool walked = Children(b, *segment, [&](const Element& e) {
        if (e.id == kCluster) {
            clusterSeen = true;
            return false;  // the pictures begin: everything the header says came before
        }
        if (e.id == kInfo) {
            damaged |= !Children(b, e, [&](const Element& f) {
                // Length and scale may come in either order, so they are multiplied after the
                // walk.
                if (f.id == kTimecodeScale) timecodeScale = Unsigned(b, f);
                if (f.id == kDuration) duration = Float(b, f);
                return true;
            });
        } else if (e.id == kTracks) {
            tracksSeen = true;
            damaged |= !Children(b, e, [&](const Element& entry) {
                if (entry.id != kTrackEntry) return true;
                Track t;
                damaged |= !Children(b, entry, [&](const Element& f) {
                    if (f.id == kTrackType) t.type = static_cast<int>(Unsigned(b, f));
                    if (f.id == kCodecId) t.codec = Text(b, f);
                    if (f.id == kDefaultDuration) t.frameNanoseconds = Unsigned(b, f);
                    if (f.id == kVideo)
                        damaged |= !Children(b, f, [&](const Element& v) {
                            // Capped before the value becomes an int: 4294967936 would otherwise
                            // wrap to 640 and pass, whereas 1048576 is refused by the size check
                            // below.
                            if (v.id == kPixelWidth)
                                t.width = static_cast<int>(std::min<uint64_t>(Unsigned(b, v), 1u << 20));
                            if (v.id == kPixelHeight)
                                t.height = static_cast<int>(std::min<uint64_t>(Unsigned(b, v), 1u << 20));
                            return true;
                        });
                    return true;
                });
                tracks.push_back(t);
                return true;
            });
        }
        return !damaged;
    });
    if (!walked || damaged || !tracksSeen) return fail("is not a WebM file");

    VideoInfo found;
    const Track* picture = nullptr;
    // One unknown stream refuses the clip, as in the decoder. picture points into tracks, which
    // does not grow any more.
    for (const Track& t : tracks) {
        const bool video = t.type == kVideoTrack && (t.codec == "V_VP8" || t.codec == "V_VP9");
        const bool audio = t.type == kAudioTrack && (t.codec == "A_OPUS" || t.codec == "A_VORBIS");
        if (!video && !audio) return fail("holds a stream that is not VP8, VP9, Opus or Vorbis");
        if (audio) found.hasAudio = true;
        if (video && !picture) picture = &t;
    }
    if (!picture) return fail("has no VP8 or VP9 picture stream");
    if (picture->width < 2 || picture->height < 2 || picture->width > WebmDecoder::kMaxWidth ||
        picture->height > WebmDecoder::kMaxHeight)
        return fail("has a picture size the game does not play");
    if (!clusterSeen) return fail("has no picture that decodes");
    found.width = picture->width;
    found.height = picture->height;
    // A frame of 40000000 ns gives 25 per second. Without a length, or outside 1 to 240, found
    // keeps its default rate.
    if (picture->frameNanoseconds > 0) {
        const double fps = 1e9 / static_cast<double>(picture->frameNanoseconds);
        if (fps >= 1.0 && fps <= 240.0) found.frameRate = fps;
    }
    const double seconds = duration * static_cast<double>(timecodeScale) / 1e9;
    // 12500 ticks of 1000000 ns make 12.5 seconds. A NaN fails both comparisons and becomes 0, as
    // negative and absurdly long values do.
    found.duration = seconds > 0.0 && seconds < 1e7 ? seconds : 0.0;
    info = found;
    return true;
}

}  // namespace td
