#pragma once
// Libraries the game needs only for some runs (video, outside services) are opened on first use, so
// runs that never need them neither pay their start-up cost nor fail for lack of them.
#include <string>

namespace td {

// Opens a system library by its exact soname; on failure returns null and says which and why in `why`.
void* OpenSharedLibrary(const char* soname, std::string& why);

}  // namespace td
