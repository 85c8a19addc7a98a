#pragma once
// AnalyticsManager: the analytics services' readiness, which the remote configuration waits for.
// For now the services are ready at once; the answer may later come from a service thread, hence
// the atomic flags.
#include <atomic>

#include "platform/engine.h"

namespace td {

class AnalyticsManager : public SingletonComponent<AnalyticsManager> {
  public:
    std::atomic<bool> analyticsInitialized{false};
    std::atomic<bool> analyticsInitError{false};

    void Awake() override;
};

}  // namespace td
