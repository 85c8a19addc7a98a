/*
 * Wraps dlopen and remembers the outcome of the first opening, so later callers get the same
 * result without another try.
 */
#include "platform/engine/shared_library.h"

#include <dlfcn.h>

#include "platform/engine/log.h"

namespace td {

void* OpenSharedLibrary(const char* soname, std::string& why) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        why = Str("cannot open ", soname, " (", reason ? reason : "unknown reason", ")");
    }
    return handle;
}

bool OnceOpenedLibrary::Open(std::string& error, const char* errorPrefix) {
    // Concurrent callers wait here until the first one finishes, so failure_ is settled before it
    // is read.
    std::call_once(once_, [this] {
        failure_ = open_();
        if (!failure_.empty()) Log::Warning(Str(subject_, failure_, consequence_));
    });
    if (failure_.empty()) return true;
    error = errorPrefix + failure_;
    return false;
}

}  // namespace td
