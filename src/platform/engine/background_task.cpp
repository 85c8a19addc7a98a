#include "platform/engine/background_task.h"

#include <locale.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace td {

void LowerThisThreadsPriority() {
    // On Linux a nice value belongs to one thread when given its id; a refusal changes nothing.
    constexpr int kBackgroundNice = 10;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
}

void PutThisThreadOnIdlePolicy() {
    // Any thread may take the idle policy; a refusal leaves it where it was.
    sched_param none{};
    (void)sched_setscheduler(0, SCHED_IDLE, &none);
}

void UseClassicNumbersOnThisThread() {
    // Made once and never freed: threads keep using it until they end.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (classic) (void)uselocale(classic);
}

}  // namespace td
