/*
 * Keeps the two consents and the answered mark as integers in the Data store and hands each
 * consent change to the services that depend on it. The static setters store first and then
 * forward; the toggles, AllowAll and AllowCurrent go through them, so store and services move
 * together. The labels are redrawn from the store, not from a copy held here.
 */
#include "services/gdpr_manager.h"

#include "foundation/data.h"
#include "services/ad_manager.h"
#include "services/analytics_manager.h"
#include "services/pendrix_manager.h"
#include "services/service_settings.h"
#include "services/social_manager.h"
#include "ui/animate_ui.h"
#include "ui/small_dialogs.h"
#include "ui/ui_style.h"

namespace td {

namespace {

bool Stored(const char* key) {
    return Data::GetInt(key, 0) == 1;
}

}  // namespace

bool GDPRManager::AllowAnalytics() {
    return Stored("AllowAnalytics");
}

// Only 1 counts as given. Another value, such as 2, is stored as it is but forwarded and read back
// as refused.
void GDPRManager::SetAllowAnalytics(int value) {
    Data::Set("AllowAnalytics", value);
    const bool given = value == 1;
    AnalyticsManager::SetConsent(given);
    SocialManager::analyticsConsent = given;
    PendrixManager::setPendrixConsent(given);
}

bool GDPRManager::AllowPersonalAds() {
    return Stored("AllowPersonalAds");
}

void GDPRManager::SetAllowPersonalAds(int value) {
    Data::Set("AllowPersonalAds", value);
    if (AdManager* ads = AdManager::Instance) ads->setAdConsent(value == 1);
}

bool GDPRManager::InitialSet() {
    return Stored("InitialSet");
}

void GDPRManager::SetInitialSet(int value) {
    Data::Set("InitialSet", value);
}

// Keys already stored are left alone and not forwarded again. With analytics stored as 1 and no
// ads key, analytics stays 1 and ads becomes 0.
void GDPRManager::AnswerWithCurrent() {
    SetInitialSet(1);
    // Never asked: refused, and stored so, like an untouched window.
    if (!Data::KeyExists("AllowAnalytics")) SetAllowAnalytics(0);
    if (!Data::KeyExists("AllowPersonalAds")) SetAllowPersonalAds(0);
}

void GDPRManager::Awake() {
    RegisterInstance();
}

void GDPRManager::Start() {
    RefreshToggles();
    if (!InitialSet()) OpenScreen(0);
}

AnimateUI* GDPRManager::Screen(int n) const {
    // The sign is tested before the cast, because -1 as size_t would be a huge index. An empty
    // slot within range is refused like a missing one.
    if (n < 0 || static_cast<size_t>(n) >= screens.size() || !screens[static_cast<size_t>(n)]) {
        Log::Warning(Str("Consent: no window panel ", n));
        return nullptr;
    }
    return screens[static_cast<size_t>(n)].get();
}

void GDPRManager::OpenScreen(int n) {
    RefreshToggles();
    if (AnimateUI* s = Screen(n)) s->OpenUI();
}

void GDPRManager::OpenScreenInStack(int n) {
    RefreshToggles();
    if (AnimateUI* s = Screen(n)) s->OpenInStack();
}

void GDPRManager::ToggleAnalytics() {
    // A key never stored reads as refused, so the first press stores 1.
    SetAllowAnalytics(AllowAnalytics() ? 0 : 1);
    RefreshToggles();
}

void GDPRManager::TogglePersonalAds() {
    SetAllowPersonalAds(AllowPersonalAds() ? 0 : 1);
    RefreshToggles();
}

void GDPRManager::AllowAll() {
    SetAllowPersonalAds(1);
    SetAllowAnalytics(1);
    SetInitialSet(1);
    CloseScreens();
}

void GDPRManager::AllowCurrent() {
    AnswerWithCurrent();
    CloseScreens();
}

void GDPRManager::OpenPrivacyPolicyPage() {
    const std::string& url = ServiceSettings::Current().privacyPolicyUrl();
    if (url.empty()) {
        Log::Info("Consent: no privacy policy address is set (\"privacyPolicyUrl\")");
        return;
    }
    WebLink::Open(url);
}

void GDPRManager::RefreshToggles() {
    ShowOnOff(analytics.get(), AllowAnalytics());
    ShowOnOff(personalAds.get(), AllowPersonalAds());
}

void GDPRManager::CloseScreens() {
    for (const Ref<AnimateUI>& s : screens) {
        if (!s || !s->isOpen()) continue;
        // GoBack is used only for a panel on top of its stack; a panel still open after that is
        // closed directly.
        if (UIStack& stack = s->AssignedStack(); stack.Top() == s.get()) stack.GoBack(s.get());
        if (s->isOpen()) s->CloseUI();
    }
}

}  // namespace td
