/*
 * Loads libcurl at run time, points the header's function pointers at its symbols and then runs
 * curl's global set-up. An empty string from OpenAll means success; other text is the reason for
 * failure.
 */
#include "platform/net/curl_library.h"

#include <dlfcn.h>

#include "platform/engine/log.h"
#include "platform/engine/shared_library.h"

namespace td::curl {

namespace {

// The ABI the game was built against (libcurl 7 and 8 keep soname 4).
constexpr const char* kSoname = "libcurl.so.4";

std::string OpenAll() {
    std::string why;
    void* lib = OpenSharedLibrary(kSoname, why);
    if (!lib) return why;
// `::name` is curl's own declaration and supplies the type; plain `name` is this namespace's
// pointer.
#define TD_CURL_RESOLVE(name)                                      \
    name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
    if (!name) return Str(#name " is missing from ", kSoname);
    TD_CURL_FUNCTIONS(TD_CURL_RESOLVE)
#undef TD_CURL_RESOLVE
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return "could not set up libcurl";
    return "";
}

}  // namespace

bool Open(std::string& error) {
    static OnceOpenedLibrary library(&OpenAll, "HTTP: ", "; no outside service can be reached");
    return library.Open(error, "");
}

}  // namespace td::curl
