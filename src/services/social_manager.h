#pragma once
// SocialManager: the social network's app events (app activation, rewarded videos shown or failed),
// sent only while its consent flag is set.
#include <string>

#include "platform/engine.h"

namespace td {

class SocialManager : public SingletonComponent<SocialManager> {
  public:
    static constexpr const char* kAppActivation = "activate_app";
    // True until set: read from "AllowAnalytics" on creation, changed by the consent window.
    static inline bool analyticsConsent = true;

    bool initialized = false;

    void sendSocialEvent(const std::string& name);

    void Awake() override;
    void Update() override;
};

}  // namespace td
