/*
 * Builds the look of the video view from ads.json and binds one provider carrying it to AdManager.
 * A missing file or one without "videoView" leaves the default style, so a provider is bound
 * either way.
 */
#include "app/ad_setup.h"

#include <filesystem>
#include <memory>

#include "platform/json_reader.h"
#include "services/ad_manager.h"
#include "services/local_video_ads.h"

namespace td {

void SetUpAds(const std::string& contentDir, const std::string& dataDir) {
    using json_reader::Get;
    VideoAdStyle style;
    if (auto doc = json_reader::ReadObjectFile(contentDir + "/ads.json"); doc && doc->contains("videoView")) {
        const nlohmann::json& v = (*doc)["videoView"];
        style.sortingOrder = Get<int>(v, "sortingOrder", style.sortingOrder);
        // Once "videoView" exists, the three colours fall back to the literals given here, while
        // numbers and texts fall back to the style's own defaults.
        style.background = json_reader::Get<Color>(v, "background", Color::FromHex(0x000000));
        style.countdownPrefix = Get<std::string>(v, "countdownPrefix", style.countdownPrefix);
        style.countdownSize = Get<float>(v, "countdownSize", style.countdownSize);
        style.countdownColor = json_reader::Get<Color>(v, "countdownColor", Color::FromHex(0xffffff));
        style.closeText = Get<std::string>(v, "closeText", style.closeText);
        style.closeSize = Get<float>(v, "closeSize", style.closeSize);
        style.closeColor = json_reader::Get<Color>(v, "closeColor", Color::FromHex(0x000000));
        // Has to follow closeColor, whose alpha it replaces; without "closeAlpha" the alpha read
        // with the colour stays.
        style.closeColor.a = Get<float>(v, "closeAlpha", style.closeColor.a);
    }
    AdManager::BindProvider(std::make_shared<LocalVideoAds>(
        std::vector<std::string>{dataDir + "/videos", contentDir + "/videos"}, style));
}

}  // namespace td
