#pragma once
// GDPRManager: the consent window (a set of panels), the two consents and whether the player answered.
// Every change is stored and passed on at once to the ad, analytics, social and cross-promotion layers;
// until the player answers, both consents count as refused.
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace td {

class AnimateUI;

class GDPRManager : public SingletonComponent<GDPRManager> {
  public:
    // The panels of the consent window; screens[0] opens at start until the player answers.
    std::vector<Ref<AnimateUI>> screens;
    // The two toggles: each says ON or OFF in the style's "on" / "off" colour.
    Ref<Label> analytics, personalAds;

    void OpenScreen(int n);
    void OpenScreenInStack(int n);
    void ToggleAnalytics();
    void TogglePersonalAds();
    void AllowAll();
    void AllowCurrent();
    // The "privacyPolicyUrl" service setting in the system browser; empty: only a log line.
    void OpenPrivacyPolicy() { OpenPrivacyPolicyPage(); }
    // The one way to the policy page, shared by the consent window and the settings.
    static void OpenPrivacyPolicyPage();

    static bool AllowAnalytics();
    static void SetAllowAnalytics(int value);
    static bool AllowPersonalAds();
    static void SetAllowPersonalAds(int value);
    static bool InitialSet();
    static void SetInitialSet(int value);
    // The answer a run without a player gives: the current (stored or refused) consents.
    static void AnswerWithCurrent();

    void Awake() override;
    void Start() override;

  private:
    AnimateUI* Screen(int n) const;
    void RefreshToggles();
    void CloseScreens();
};

}  // namespace td
