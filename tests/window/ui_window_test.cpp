// The UI reaches real pixels: a dialog built from its layout draws its panel, buttons and text through
// the 2D layer, at the canvas scale of the window it is shown in.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "app/command_line.h"
#include "app/window_runner.h"
#include "content/ui_layout_loader.h"
#include "platform/gl/image_file.h"
#include "platform/ui.h"
#include "ui/animate_ui.h"
#include "window/picture.h"

namespace td {
namespace {

namespace fs = std::filesystem;

Picture ShootDialog(const std::string& name, const std::string& size) {
    fs::create_directories(TD_WINDOW_ARTIFACTS);
    std::string file = std::string(TD_WINDOW_ARTIFACTS) + "/" + name + ".png";
    fs::remove(file);
    ParseResult parsed =
        ParseCommandLine({"--size", size, "--frames", "3", "--offscreen", "--screenshot", file});
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    int rc = RunWindowed(parsed.options, TD_DATA_DIR_DEFAULT, [](Scene& scene) {
        scene.CreateGameObject("Camera")->AddComponent<Camera>();
        scene.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
        GameObject* root =
            UILayoutLoader::LoadFile(scene, std::string(TD_DATA_DIR_DEFAULT) + "/ui/dialog.json");
        ASSERT_NE(root, nullptr);
        for (const char* panel : {"Dialog", "Dimmer"})
            UILayoutLoader::Find<AnimateUI>(root, panel)->startOpen = true;
    });
    EXPECT_EQ(rc, 0);
    Picture s;
    EXPECT_TRUE(gl::ReadPng(file, s.width, s.height, s.px)) << file;
    return s;
}

bool Near(const std::array<int, 3>& c, int r, int g, int b, int tolerance = 40) {
    return std::abs(c[0] - r) < tolerance && std::abs(c[1] - g) < tolerance && std::abs(c[2] - b) < tolerance;
}

TEST(UiFrames, TheLayoutDialogDrawsItsPanelButtonsAndText) {
    for (auto [size, scale] : {std::pair<const char*, float>{"960x540", 0.5f}, {"720x540", 0.375f}}) {
        Picture s = ShootDialog(std::string("ui-dialog-") + size, size);
        ASSERT_GT(s.width, 0);
        float cx = s.width / 2.f, cy = s.height / 2.f;  // rows from the top
        // The OK button (orange) three quarters across the 900-unit dialog, 95 units above its bottom.
        auto ok = s.At(static_cast<int>(cx + 0.25f * 900 * scale), static_cast<int>(cy + (260 - 95) * scale));
        EXPECT_TRUE(Near(ok, 0xF2, 0xA8, 0x1D)) << size << ": " << ok[0] << "," << ok[1] << "," << ok[2];
        auto stay =
            s.At(static_cast<int>(cx - 0.25f * 900 * scale), static_cast<int>(cy + (260 - 95) * scale));
        EXPECT_TRUE(Near(stay, 0x5B, 0x6B, 0x82)) << size;
        // The dialog's own colour between the message and the buttons, and the dimmed world outside it.
        auto panel = s.At(static_cast<int>(cx - 400 * scale), static_cast<int>(cy + 60 * scale));
        EXPECT_TRUE(Near(panel, 0x23, 0x32, 0x4A, 30)) << size;
        auto outside = s.At(3, 3);
        EXPECT_LT(outside[0] + outside[1] + outside[2], 3 * 0x6f) << "the dimmer darkens the sky";
        // The title draws white text in its strip.
        int bright = 0;
        for (int y = static_cast<int>(cy - 230 * scale); y < static_cast<int>(cy - 150 * scale); ++y)
            for (int x = static_cast<int>(cx - 300 * scale); x < static_cast<int>(cx + 300 * scale); ++x) {
                auto c = s.At(x, y);
                if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++bright;
            }
        EXPECT_GT(bright, 30) << size;
    }
}

}  // namespace
}  // namespace td
