#include "platform/engine/background_task.h"

#include <sys/resource.h>
#include <unistd.h>

namespace td {

void LowerThisThreadsPriority() {
    // On Linux a nice value belongs to one thread when given its id; a refusal changes nothing.
    constexpr int kBackgroundNice = 10;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
}

}  // namespace td
