#include "services/analytics_manager.h"

namespace td {

void AnalyticsManager::Awake() {
    // Outlives scene loads; a second copy in a later scene removes itself.
    if (!RegisterInstance(true)) return;
    analyticsInitialized = true;
}

}  // namespace td
