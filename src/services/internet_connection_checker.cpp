/*
 * Sends small GET requests to one address and keeps the latest verdict in internetReady. Update
 * starts them on a timer and forceSingleCheck on demand; both go through Probe. The probing_ flag
 * holds from sending to verdict, so at most one request is under way. An empty url_ switches both
 * routes off.
 */
#include "services/internet_connection_checker.h"

#include "platform/http.h"
#include "services/service_settings.h"
#include "ui/small_dialogs.h"

namespace td {

void InternetConnectionChecker::Awake() {
    // Outlives scene loads. A second copy destroys its own object and configures nothing: it is gone
    // at the end of this frame.
    if (!RegisterInstance(true)) return;
    self_ = std::make_shared<InternetConnectionChecker*>(this);
    const std::string& url = ServiceSettings::Current().connectivityUrl();
    if (!url.empty() && !IsHttpUrl(url)) {
        Log::Warning(Str("Connectivity: the probe address '", url, "' is not http or https; no probes"));
        return;
    }
    url_ = url;
    nextProbe_ = 0.f;  // the periodic check starts at once
}

void InternetConnectionChecker::Update() {
    if (Instance != this || url_.empty() || probing_) return;
    if (Time::realtimeSinceStartup() >= nextProbe_) Probe();
}

void InternetConnectionChecker::forceSingleCheck() {
    if (!url_.empty() && !probing_) Probe();
}

void InternetConnectionChecker::Probe() {
    probing_ = true;
    // Counted from the start of this probe, forced or periodic: one sent at second 20 with the
    // default interval makes the next due at second 30.
    nextProbe_ = Time::realtimeSinceStartup() + interval;
    HttpRequest request = HttpRequest::Get(url_);
    request.timeout = std::chrono::milliseconds(timeoutMs);
    request.maxResponseBytes = 4096;
    std::weak_ptr<InternetConnectionChecker*> self = self_;
    Http::client().Send(std::move(request), [self](const HttpResponse& response) {
        std::shared_ptr<InternetConnectionChecker*> alive = self.lock();
        if (!alive) return;
        InternetConnectionChecker* checker = *alive;
        checker->probing_ = false;
        // Exactly 204 counts; a 200 with a page in it means offline.
        checker->internetReady = response.status == 204;
    });
}

// Answers from the last verdict without waiting, so it returns false even when the probe it starts
// then succeeds.
bool InternetConnectionChecker::checkInternetConnection(bool showMsg) {
    if (internetReady) return true;
    forceSingleCheck();
    if (showMsg) InfoScreen::OpenWithMessage(kNoInternet, 1.2f);
    return false;
}

}  // namespace td
