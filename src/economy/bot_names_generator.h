#pragma once
// Names and avatars for bots and leaderboard rows: base names with an occasional prefix or suffix, at
// most 10 characters, never handed out twice between resets.
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace td {

class BotNamesGenerator {
  public:
    static inline std::vector<std::string> botNames;
    static inline std::vector<std::string> prefixes;
    static inline std::vector<std::string> sufixes;
    static inline std::set<std::string> usedBotNames;
    static constexpr size_t kMaxLength = 10;
    // Where the draws come from: the shared generator unless a caller (the leaderboard) lends its own.
    static inline RandomSource* source = nullptr;
    static int Draw(int min, int max) { return source ? source->Range(min, max) : Random::Range(min, max); }

    static std::string GenerateBotName();
    static void Reset() { usedBotNames.clear(); }
    // Reads data/names.json ({"botNames": [...], "prefixes": [...], "sufixes": [...]}).
    static bool Load(const std::string& path);
    // Length in 16-bit text units of a UTF-8 text.
    static size_t TextLength(const std::string& s);
    // The first `units` 16-bit units of a UTF-8 text.
    static std::string Cut(const std::string& s, size_t units);
};

class BotAvatarGenerator {
  public:
    // Avatar ids not yet handed out.
    static inline std::vector<int> availableAvatars;
    static int GetAvatar();
    static void Reset();
};

}  // namespace td
