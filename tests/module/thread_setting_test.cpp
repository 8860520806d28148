#include "module/thread_setting.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

TEST(ThreadSetting, NamesAThreadCountOnAMachineOfSomeCpus) {
    struct Case {
        const char* setting;
        int cpus;
        int threads;
        bool known;
    };
    const Case cases[] = {
        // Unset: the default cap, fewer on a small machine.
        {nullptr, 15, Default_Core_Cap, true},
        {nullptr, 2, 2, true},
        {nullptr, 0, 1, true},
        // Not one of the forms: the same, and not known.
        {"", 15, Default_Core_Cap, false},
        {"", 2, 2, false},
        {"0", 15, Default_Core_Cap, false},
        {"-1", 15, Default_Core_Cap, false},
        {" 4", 15, Default_Core_Cap, false},
        {"4 ", 15, Default_Core_Cap, false},
        {"4x", 15, Default_Core_Cap, false},
        {"+4", 15, Default_Core_Cap, false},
        {"0x10", 15, Default_Core_Cap, false},
        {"65", 15, Default_Core_Cap, false},
        {"99999999999", 15, Default_Core_Cap, false},
        {"Cores", 15, Default_Core_Cap, false},
        {"cores:", 15, Default_Core_Cap, false},
        {"cores:0", 15, Default_Core_Cap, false},
        {"cores:-2", 15, Default_Core_Cap, false},
        {"cores: 3", 15, Default_Core_Cap, false},
        {"cores:3x", 15, Default_Core_Cap, false},
        // A number is taken as it is, whatever the CPUs, up to the limit.
        {"1", 15, 1, true},
        {"6", 2, 6, true},
        {"007", 15, 7, true},
        {"64", 15, Most_Threads, true},
        // As many as the CPUs, up to a cap.
        {"cores", 15, Core_Cap, true},
        {"cores", 3, 3, true},
        {"cores:12", 15, 12, true},
        {"cores:12", 6, 6, true},
        {"cores:1", 15, 1, true},
        {"cores:500", 200, Most_Threads, true},
        {"cores:99999999999", 3, 3, true},
    };
    for (const Case& c : cases) {
        const Thread_Setting setting = thread_setting_for(c.setting, c.cpus);
        std::string name = "TARNWICK_THREADS ";
        if (c.setting)
            name.append("\"").append(c.setting).append("\"");
        else
            name.append("unset");
        EXPECT_EQ(c.threads, setting.threads) << name << " on " << c.cpus << " CPUs";
        EXPECT_EQ(c.known, setting.known) << name;
    }
}

}  // namespace
}  // namespace tarnwick
