// The "Tarnwick Build" option: set by establish only for a host that defined
// it, to the module's version, the instruction-set level in use and the
// threads, and whether the two settings were known.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "module/renderer.h"
#include "module/thread_setting.h"
#include "raster/instruction_sets.h"
#include "support/driver_setup.h"
#include "support/recording_renderer.h"

using tarnwick::CTarnwick;

namespace {

using tarnwick_test::Recording_Renderer;

// The driver and `below` are declared before `r`, so the renderer under test is destroyed before
// the renderer it was built on.
class BuildReport : public ::testing::Test {
protected:
    // A renderer over an indexed output; with the option when `ask`.
    CTarnwick& build(bool ask) {
        below_data = below.get();
        r.reset(new CTarnwick(&below_data));
        // The cast makes the null a `void*`, so the option holds a pointer, the kind `report`
        // reads. Until establish fills it in, `report` gives "(none)", the same as for a missing
        // option.
        if (ask) r->options.add(VT_Option(u"Tarnwick Build", VT_Option_Enum::Renderer, static_cast<void*>(nullptr)));
        return *r;
    }
    std::string report() const {
        const VT_Option* option = r->options.find(u"Tarnwick Build");
        const char* text = option ? static_cast<const char*>(option->value().as_pointer()) : nullptr;
        return text ? text : "(none)";
    }

    VT_Counted_Pointer<VT_Driver_Data> driver = tarnwick_test::make_driver(tarnwick_test::grey_ramp(), 0);
    std::unique_ptr<Recording_Renderer> below{
        new Recording_Renderer(driver.get(), VT_Int_XY{4, 4}, VT_Color_System{0})};
    VT_Renderer_Data* below_data = nullptr;
    std::unique_ptr<CTarnwick> r;
};

TEST_F(BuildReport, NamesTheVersionAndTheLevelInUse) {
    build(true).establish();
    const std::string level = tarnwick::instruction_set_name(tarnwick::selected_instruction_set());
    const bool known = tarnwick::instruction_set_setting_known(std::getenv("TARNWICK_ISA"));
    // Level, thread count and both "known" flags come from the running process, so the expected
    // text holds on machines with other settings.
    EXPECT_EQ(report(), std::string("version=" TARNWICK_TEST_VERSION " instruction_set=") + level +
                            (known ? " setting=known" : " setting=unknown") +
                            " threads=" + std::to_string(r->band_threads) +
                            " thread_setting=" + (tarnwick::thread_setting().known ? "known" : "unknown"));
}

TEST_F(BuildReport, IsSetAlsoByAnEstablishThatStopsOnTheMagicColour) {
    CTarnwick& t = build(true);
    tarnwick_test::set_option(t.options, u"Magic Color", std::int32_t{300});
    t.update_current_options();
    t.establish();
    // `rfind` with position 0 can match only at the start, so this tests a prefix. 300 is outside
    // 0 to 255, which stops establish on this indexed output.
    EXPECT_EQ(report().rfind("version=", 0), 0u) << report();
}

TEST_F(BuildReport, AHostThatDoesNotAskKeepsItsFiveOptions) {
    CTarnwick& t = build(false);
    t.establish();
    EXPECT_EQ(t.options.find(u"Tarnwick Build"), nullptr);
    // The two counts would also reveal an option added under some other name.
    EXPECT_EQ(t.options.size(), 5u);
    EXPECT_EQ(t.current_options.size(), 5u);
}

TEST_F(BuildReport, AnOptionOfAnotherKindIsLeftAlone) {
    CTarnwick& t = build(false);
    t.options.add(VT_Option(u"Tarnwick Build", VT_Option_Enum::Renderer, std::int32_t{7}));
    t.establish();
    // The host's value is an integer, not a pointer. Reading back 7 shows that no report text
    // replaced it.
    EXPECT_EQ(t.options.find(u"Tarnwick Build")->value().as_int(), 7);
}

}  // namespace
