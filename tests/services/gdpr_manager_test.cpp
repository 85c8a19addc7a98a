// The consent window: it opens at every start until answered, its toggles store and pass on each
// consent at once, and a withdrawn analytics consent closes every sending gate from then on.
#include <gtest/gtest.h>

#include "foundation/data.h"
#include "platform/store/store_test_support.h"
#include "services/analytics_manager.h"
#include "services/gdpr_manager.h"
#include "services/pendrix_manager.h"
#include "services/social_manager.h"
#include "ui/screens_fixture.h"

namespace td {
namespace {

using testing_support::Screens;
using testing_support::WorldOptions;

// The folder belongs to the caller, so two worlds built one after the other over the same path act
// as two starts of one installation.
WorldOptions Asked(const std::string& dataDir) {
    WorldOptions o;
    o.dataDir = dataDir;
    o.consentAsked = true;
    return o;
}

TEST(Consent, FirstStartOpensTheWindowWithBothTogglesOffAndSendsNothing) {
    test::TempDir data;
    Screens s(Asked(data.path()));
    EXPECT_TRUE(s.Shown("ConsentWindow"));
    EXPECT_EQ(s.Text("ConsentAnalyticsValue"), "OFF");
    EXPECT_EQ(s.Text("ConsentPersonalAdsValue"), "OFF");
    EXPECT_FALSE(AnalyticsManager::analyticsConsent);
    EXPECT_FALSE(SocialManager::analyticsConsent);
}

TEST(Consent, TheAnswerIsStoredAndTheWindowStaysClosedAtTheNextStart) {
    struct Case {
        bool toggleAnalytics;
        int analytics;
    };
    // The first row answers without touching a toggle and expects a stored 0, the second clicks
    // the analytics toggle once and expects 1. Neither touches personal ads, which therefore stay
    // 0 in both.
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.toggleAnalytics);
        // Each case needs its own folder: the answer stored by the first would keep the window
        // closed in the second, and the toggle click would fail.
        test::TempDir data;
        {
            // The inner block ends the first world before the next one starts on its folder.
            Screens s(Asked(data.path()));
            if (c.toggleAnalytics) {
                ASSERT_TRUE(s.Click("ConsentAnalyticsToggle"));
                EXPECT_EQ(s.Text("ConsentAnalyticsValue"), "ON");
            }
            ASSERT_TRUE(s.Click("ConsentAllowCurrent"));
            s.world.Run(30);
            EXPECT_FALSE(s.Shown("ConsentWindow"));
            // The fallback of -1 is neither answer, so a key that was never written fails here
            // instead of passing as a refusal.
            EXPECT_EQ(Data::GetInt("AllowAnalytics", -1), c.analytics);
            EXPECT_EQ(Data::GetInt("AllowPersonalAds", -1), 0);
            EXPECT_EQ(Data::GetInt("InitialSet", -1), 1);
            EXPECT_EQ(AnalyticsManager::analyticsConsent, c.analytics == 1);
        }
        Screens again(Asked(data.path()));
        EXPECT_FALSE(again.Shown("ConsentWindow"));
    }
}

TEST(Consent, WithdrawingAnalyticsFromTheSettingsStopsEverySendAtOnce) {
    test::TempDir data;
    Screens s(Asked(data.path()));
    ASSERT_TRUE(s.Click("ConsentAllowAll"));
    s.world.Run(30);
    EXPECT_EQ(Data::GetInt("AllowPersonalAds", -1), 1);
    // All three gates must be open first; otherwise the closing checks below would pass without
    // the withdrawal having done anything.
    ASSERT_TRUE(AnalyticsManager::analyticsConsent && SocialManager::analyticsConsent &&
                PendrixManager::consent);
    ASSERT_TRUE(s.Click("SettingsButton"));
    s.world.Run(30);
    ASSERT_TRUE(s.Click("SettingsConsentButton"));
    s.world.Run(30);
    EXPECT_TRUE(s.Shown("ConsentWindow"));
    EXPECT_EQ(s.Text("ConsentAnalyticsValue"), "ON");
    // No confirming button is clicked and no frame runs after this, so the checks that follow see
    // the effect of the toggle alone.
    ASSERT_TRUE(s.Click("ConsentAnalyticsToggle"));
    EXPECT_EQ(s.Text("ConsentAnalyticsValue"), "OFF");
    EXPECT_EQ(Data::GetInt("AllowAnalytics", -1), 0);
    EXPECT_FALSE(AnalyticsManager::analyticsConsent);
    EXPECT_FALSE(SocialManager::analyticsConsent);
    EXPECT_FALSE(PendrixManager::consent);
}

}  // namespace
}  // namespace td
