// Every benchmark measures its steps in turns on one CPU, so that they share its load and
// clock speed. Started on more than one (as `make bench` starts it), the benchmark keeps to
// the CPU it started on; processes it starts (an X server, a replay) inherit that.
#pragma once
#include <sched.h>

namespace bench {

inline void KeepToOneCpu()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) <= 1)
        return;
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    CPU_ZERO(&cpus);
    CPU_SET(cpu, &cpus);
    sched_setaffinity(0, sizeof cpus, &cpus);
}

}  // namespace bench
