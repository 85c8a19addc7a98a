#include "economy/bot_names_generator.h"

#include "economy/shop_manager.h"
#include "platform/engine.h"
#include "platform/json_reader.h"

namespace td {

size_t BotNamesGenerator::TextLength(const std::string& s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        units += len == 4 ? 2 : 1;  // beyond the basic plane a character takes two units
        i += len;
    }
    return units;
}

std::string BotNamesGenerator::Cut(const std::string& s, size_t maxUnits) {
    size_t units = 0;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        const size_t u = len == 4 ? 2 : 1;
        if (units + u > maxUnits) break;
        units += u;
        i += len;
    }
    return s.substr(0, i);
}

namespace {
// Up to 100 draws for an affix that keeps the name within the limit; empty when none fits.
std::string FittingAffix(const std::vector<std::string>& list, size_t nameLength) {
    if (list.empty()) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string& a =
            list[static_cast<size_t>(BotNamesGenerator::Draw(0, static_cast<int>(list.size())))];
        if (BotNamesGenerator::TextLength(a) <= BotNamesGenerator::kMaxLength - nameLength) return a;
    }
    return {};
}
}  // namespace

std::string BotNamesGenerator::GenerateBotName() {
    if (botNames.empty()) {
        // Without a name list the bots are numbered, still never twice.
        for (int n = static_cast<int>(usedBotNames.size()) + 1;; ++n) {
            std::string name = "Bot" + std::to_string(n);
            if (usedBotNames.insert(name).second) return name;
        }
    }
    // The uniqueness test is made on the name as it will be handed out (cut to the limit), so two long
    // base names with the same first ten characters cannot both be given.
    for (int attempt = 0;; ++attempt) {
        std::string name = botNames[static_cast<size_t>(Draw(0, static_cast<int>(botNames.size())))];
        if (TextLength(name) <= 8 && Draw(0, 101) > 50)
            name = FittingAffix(prefixes, TextLength(name)) + name;
        if (TextLength(name) <= 8 && Draw(0, 101) > 70) name += FittingAffix(sufixes, TextLength(name));
        if (TextLength(name) > kMaxLength) name = Cut(name, kMaxLength);
        if (!usedBotNames.count(name)) {
            usedBotNames.insert(name);
            return name;
        }
        if (attempt > 100000) {
            // Every combination is taken: number the name rather than loop for ever.
            for (int n = 2;; ++n) {
                std::string numbered = Cut(name, kMaxLength - 3) + std::to_string(n);
                if (usedBotNames.insert(numbered).second) return numbered;
            }
        }
    }
}

bool BotNamesGenerator::Load(const std::string& path) {
    auto doc = json_reader::ReadObjectFile(path);
    if (!doc) return false;
    botNames = json_reader::Get<std::vector<std::string>>(*doc, "botNames", {});
    prefixes = json_reader::Get<std::vector<std::string>>(*doc, "prefixes", {});
    sufixes = json_reader::Get<std::vector<std::string>>(*doc, "sufixes", {});
    return !botNames.empty();
}

void BotAvatarGenerator::Reset() {
    availableAvatars.clear();
    if (ShopManager* shop = ShopManager::Instance)
        for (size_t i = 0; i < shop->shopAvatars.size(); ++i)
            availableAvatars.push_back(static_cast<int>(i));
}

int BotAvatarGenerator::GetAvatar() {
    if (availableAvatars.empty()) return 0;
    const size_t i = static_cast<size_t>(Random::Range(0, static_cast<int>(availableAvatars.size())));
    const int avatar = availableAvatars[i];
    if (availableAvatars.size() > 1) availableAvatars.erase(availableAvatars.begin() + static_cast<long>(i));
    return avatar;
}

}  // namespace td
