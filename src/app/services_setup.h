#pragma once
// The outside services of a run: their settings (data/services.json, the data folder's services.json,
// --services FILE), the HTTP client, and the scene object that carries the service singletons.
#include <memory>
#include <string>

#include "platform/http.h"

namespace td {

class GameObject;
class Scene;

// Reads the service settings in their three layers; `servicesFile` may be empty.
void LoadServiceSettings(const std::string& contentDir, const std::string& dataDir,
                         const std::string& servicesFile);
// The HTTP client of the program: libcurl on a worker thread.
std::shared_ptr<HttpClient> MakeHttpClient();
// The "Services" object with the save manager, analytics, consent, connectivity and remote
// configuration, and the delivery of HTTP answers at the start of each frame.
GameObject* AddServices(Scene& scene);

}  // namespace td
