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

}  // namespace td
