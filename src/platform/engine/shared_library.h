#pragma once
// Libraries the game needs only for some runs (video, outside services) are opened on first use, so
// runs that never need them neither pay their start-up cost nor fail for lack of them.
#include <mutex>
#include <string>

namespace td {

// Opens a system library by its exact soname; on failure returns null and says which and why in `why`.
void* OpenSharedLibrary(const char* soname, std::string& why);

// A library opened on first use, once however many threads ask: `open` opens and resolves it and
// returns "" or what failed. A failure is logged once (`subject`, the failure, `consequence`).
class OnceOpenedLibrary {
  public:
    OnceOpenedLibrary(std::string (*open)(), const char* subject, const char* consequence)
        : open_(open), subject_(subject), consequence_(consequence) {}
    // Opens it on the first call; false, with `errorPrefix` and the failure in `error`, when it could not.
    bool Open(std::string& error, const char* errorPrefix);

  private:
    std::string (*open_)();
    const char* subject_;
    const char* consequence_;
    std::once_flag once_;
    std::string failure_;
};

}  // namespace td
