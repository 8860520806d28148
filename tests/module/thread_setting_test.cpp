#include "module/thread_setting.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ThreadSetting, NamesAThreadCountOnAMachineOfSomeCpus) {
    struct Case {
        const char* setting;
        int cpus;
        int threads;
    };
    const Case cases[] = {
        // Unset or not understood: the default cap, fewer on a small machine.
        {nullptr, 15, Default_Core_Cap},
        {nullptr, 2, 2},
        {nullptr, 0, 1},
        {"", 15, Default_Core_Cap},
        {"0", 15, Default_Core_Cap},
        {"-3", 15, Default_Core_Cap},
        {"4x", 15, Default_Core_Cap},
        {" 4", 15, Default_Core_Cap},
        {"Cores", 15, Default_Core_Cap},
        {"cores:", 15, Default_Core_Cap},
        {"cores:0", 15, Default_Core_Cap},
        // A number is taken as it is, whatever the CPUs, up to the limit.
        {"1", 15, 1},
        {"6", 2, 6},
        {"64", 15, Most_Threads},
        {"65", 15, Most_Threads},
        {"99999999999999999999", 15, Most_Threads},
        // As many as the CPUs, up to a cap.
        {"cores", 15, Core_Cap},
        {"cores", 3, 3},
        {"cores:12", 15, 12},
        {"cores:12", 6, 6},
        {"cores:1", 15, 1},
        {"cores:500", 200, Most_Threads},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.threads, threads_for_setting(c.setting, c.cpus))
            << "TARNWICK_THREADS=" << (c.setting ? c.setting : "(unset)") << " on " << c.cpus << " CPUs";
}

}  // namespace
}  // namespace tarnwick
