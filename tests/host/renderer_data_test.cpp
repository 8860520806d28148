/*
 * Checks how a chain of renderers behaves: what a new link takes over from the one it is built on,
 * how a call travels down through the action slots, and in which order chain-wide operations run.
 * The tests build their chains bottom up as local variables, because a constructor takes a pointer
 * to the renderer below. Slot_Recorder keeps its call count, renderer and arguments per slot index
 * in static state, so forget() has to run before a recorder's results are read. Recording_Renderer
 * instead appends to a log owned by the test, where the order of the entries shows the direction
 * of travel.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/slot_recorder.h"
#include "vexa/renderer.h"
#include "vexa/standard.h"

namespace {

using tarnwick_test::Slot_Recorder;
using tarnwick_test::Test_Renderer;

// A renderer that notes its operations in a shared log, by name.
class Recording_Renderer : public Test_Renderer {
public:
    Recording_Renderer(VT_Renderer_Data* from, std::string name, std::vector<std::string>& log)
        : Test_Renderer(from), name_(std::move(name)), log_(log) {}

    // The width is logged before any growth, so the entry shows what the renderer started from. A
    // bottom renderer that begins at 100 logs 100 even though it leaves 800 behind for the one
    // above.
    int establish() override {
        log_.push_back(name_ + " establish " + std::to_string(current_renderer_options.window_size().x));
        if (grows_on_establish) current_renderer_options.set_window_size({800, 600});
        return 0;
    }
    void begin_picture(VT_Document_Info*) override { log_.push_back(name_ + " begin"); }
    void end_picture() override { log_.push_back(name_ + " end"); }
    // Only the right edge goes into the log, which is enough to tell that the rectangle arrived at
    // each renderer.
    void update(const VT_Int_Rectangle& area) override {
        log_.push_back(name_ + " update " + std::to_string(area.right));
    }

    // Has to be set before establish_all() runs, since establish() reads it at that moment.
    bool grows_on_establish = false;

private:
    std::string name_;
    // A reference, so that all renderers of a chain write to one sequence. The vector must outlive
    // them, which the tests ensure by declaring it first.
    std::vector<std::string>& log_;
};

// With no renderer below, the slots already point back to their own renderer but hold no function,
// so a caller has to check function before calling through such a slot.
TEST(RendererData, BottomOfAChainHasNoNextRendererAndEmptySlots) {
    Test_Renderer bottom(nullptr);
    EXPECT_EQ(bottom.next_renderer, nullptr);
    EXPECT_EQ(bottom.driver_data, nullptr);
    EXPECT_EQ(bottom.options.size(), 0u);
    for (const Action_Slot& slot : bottom.actions) {
        EXPECT_EQ(slot.renderer, &bottom);
        EXPECT_EQ(slot.function, nullptr);
        EXPECT_EQ(slot.extra, 0);
        EXPECT_EQ(slot.enabled, 0);
    }
}

TEST(RendererData, BuiltFromAnotherItSharesTheDriverAndCopiesChainOptions) {
    // Declared before both renderers and therefore released after them.
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    Test_Renderer bottom(nullptr);
    bottom.driver_data = driver.get();
    // The option kind decides what is inherited: Chain options are copied to a renderer built on
    // this one, Renderer options stay behind. Both lists get one of each kind.
    bottom.options.add(VT_Option(u"Own", VT_Option_Enum::Renderer, std::int32_t{1}));
    // Created with 2 and then set to 22, so finding 22 in the new renderer proves that the present
    // value is copied and not the one the option was created with.
    bottom.options.add(VT_Option(u"Shared", VT_Option_Enum::Chain, std::int32_t{2}))
        ->set(VT_Option_Value(std::int32_t{22}));
    bottom.current_options.add(VT_Option(u"Current Shared", VT_Option_Enum::Chain, true));
    bottom.current_options.add(VT_Option(u"Current Own", VT_Option_Enum::Renderer, true));
    bottom.current_renderer_options.set_window_size({640, 480});
    bottom.current_renderer_options.set_color_system({0});
    // Differs from the current options on purpose. Both option sets of the new renderer must show
    // 640 x 480, so a copy taken from this member would be noticed.
    bottom.renderer_options.set_window_size({1, 1});

    // The copying happens in this constructor, so everything to be inherited has to be set up
    // above this line.
    Test_Renderer top(&bottom);
    EXPECT_EQ(top.next_renderer, &bottom);
    EXPECT_EQ(top.driver_data, driver.get());
    ASSERT_EQ(top.options.size(), 1u);
    EXPECT_EQ(top.options[0].name(), VT_String(u"Shared"));
    EXPECT_EQ(top.options[0].value().as_int(), 22);
    ASSERT_EQ(top.current_options.size(), 1u);
    EXPECT_EQ(top.current_options[0].name(), VT_String(u"Current Shared"));
    for (const VT_Renderer_Options* options : {&top.renderer_options, &top.current_renderer_options}) {
        EXPECT_EQ(options->window_size().x, 640);
        EXPECT_EQ(options->window_size().y, 480);
        EXPECT_EQ(options->color_system().kind, 0);
    }
    // The copies are the new renderer's own options.
    top.options.find(u"Shared")->set(VT_Option_Value(std::int32_t{33}));
    EXPECT_EQ(bottom.options.find(u"Shared")->value().as_int(), 22);
}

// No function is installed in middle or top, so a call that arrives at the bottom has gone through
// two slots filled by the constructor alone.
TEST(RendererData, EverySlotOfABuiltRendererPassesTheCallDown) {
    Test_Renderer bottom(nullptr);
    Test_Renderer middle(&bottom);
    Test_Renderer top(&middle);
    for (const Action_Slot& slot : top.actions) {
        EXPECT_EQ(slot.renderer, &top);
        EXPECT_NE(slot.function, nullptr);
        EXPECT_EQ(slot.enabled, 1);
    }
    // Each slot reaches the same slot two renderers down, with the same
    // arguments and the bottom renderer first.
    [&]<int... Index>(std::integer_sequence<int, Index...>) {
        (
            [&] {
                using Recorder = Slot_Recorder<Index>;
                // The comma fold runs this body once per slot, from 0 to Count - 1. The index must
                // be a compile-time constant because each slot's function type depends on it.
                Recorder::forget();
                bottom.set_action(Index, vt_action(&Recorder::record), 0);
                const auto arguments = Recorder::sample_arguments();
                const Action_Slot& slot = top.actions[Index];
                // The caller passes the slot's own renderer, here top, as the first argument. The
                // recorder must see bottom instead, so each step down replaces that argument and
                // leaves the others alone.
                std::apply([&](auto... a) { vt_slot_function<Index>(slot)(slot.renderer, a...); }, arguments);
                EXPECT_EQ(Recorder::calls, 1) << "slot " << Index;
                EXPECT_EQ(Recorder::renderer, &bottom) << "slot " << Index;
                EXPECT_TRUE(Recorder::arguments == arguments) << "slot " << Index;
            }(),
            ...);
    }
    (std::make_integer_sequence<int, VT_Action::Count>{});
}

// A call passed down to a slot that holds no function reaches nothing: not
// another slot of the renderer below, nor the slot once it is filled later.
TEST(RendererData, PassThroughToAnEmptySlotDoesNothing) {
    // A constant expression, since it serves as a template argument and in the if constexpr below.
    constexpr int Empty = VT_Action::Draw_DCI_Index8_Image;
    Test_Renderer bottom(nullptr);
    Test_Renderer top(&bottom);
    int other_calls = 0;
    // Hands visit a default-constructed recorder for each index except Empty. The object carries
    // no data of interest; its type tells the visitor which slot is meant.
    const auto for_every_other_slot = [&]<int... Index>(std::integer_sequence<int, Index...>, auto visit) {
        (
            [&] {
                if constexpr (Index != Empty) visit(Slot_Recorder<Index>{});
            }(),
            ...);
    };
    const auto slots = std::make_integer_sequence<int, VT_Action::Count>{};
    // With all the other slots filled, a call passed to a wrong index would be counted instead of
    // vanishing unnoticed.
    for_every_other_slot(slots, [&]<class Recorder>(Recorder) {
        Recorder::forget();
        bottom.set_action(Recorder::index, vt_action(&Recorder::record), 0);
    });
    using Recorder = Slot_Recorder<Empty>;
    Recorder::forget();
    ASSERT_EQ(bottom.actions[Empty].function, nullptr);
    const auto arguments = Recorder::sample_arguments();
    const Action_Slot& slot = top.actions[Empty];
    // Goes through a reference to the slot of top, so both calls use the function that the
    // constructor put there.
    const auto call_top = [&] {
        std::apply([&](auto... a) { vt_slot_function<Empty>(slot)(slot.renderer, a...); }, arguments);
    };

    call_top();
    for_every_other_slot(slots, [&]<class Other>(Other) { other_calls += Other::calls; });
    EXPECT_EQ(other_calls, 0);
    EXPECT_EQ(bottom.actions[Empty].function, nullptr);

    // The same call reaches the slot once it holds a function.
    bottom.set_action(Empty, vt_action(&Recorder::record), 0);
    // Top was built while the slot below was still empty. That the call now arrives shows that the
    // lower slot is looked up at each call and not remembered from construction.
    call_top();
    EXPECT_EQ(Recorder::calls, 1);
    EXPECT_EQ(Recorder::renderer, &bottom);
}

// Calls the standard function directly with top as its renderer, bypassing the slots of top. The
// parameter type depends on Index, so a function whose signature does not match the slot is
// rejected at compile time.
template <int Index> void expect_standard_function_passes_down(VT_Action_Type<Index> standard) {
    using Recorder = Slot_Recorder<Index>;
    Recorder::forget();
    Test_Renderer bottom(nullptr);
    Test_Renderer top(&bottom);
    bottom.set_action(Index, vt_action(&Recorder::record), 0);
    const auto arguments = Recorder::sample_arguments();
    std::apply([&](auto... a) { standard(&top, a...); }, arguments);
    EXPECT_EQ(Recorder::calls, 1) << "slot " << Index;
    EXPECT_EQ(Recorder::renderer, &bottom) << "slot " << Index;
    EXPECT_TRUE(Recorder::arguments == arguments) << "slot " << Index;
    // At the bottom of a chain there is no one to pass to.
    std::apply([&](auto... a) { standard(&bottom, a...); }, arguments);
    // The slot of bottom still holds the recorder, so a function that called its own renderer's
    // slot instead of the next one's would raise the count to 2.
    EXPECT_EQ(Recorder::calls, 1) << "slot " << Index;
}

TEST(StandardFunctions, PassTheirCallToTheSameSlotOfTheNextRenderer) {
    // Slots with the same signature can't be told apart by the compiler; for those, only the
    // recorder shows that the number and the function belong together.
    expect_standard_function_passes_down<30>(&VX_Standard_Draw_2D_Textured_Polytriangle);
    expect_standard_function_passes_down<31>(&VX_Standard_Draw_DC_Textured_Polytriangle);
    expect_standard_function_passes_down<32>(&VX_Standard_Draw_2DI_Textured_Polytriangle);
    expect_standard_function_passes_down<33>(&VX_Standard_Draw_DCI_Textured_Polytriangle);
    expect_standard_function_passes_down<88>(&VX_Standard_Draw_2D_Image);
    expect_standard_function_passes_down<89>(&VX_Standard_Draw_DC_Image);
    expect_standard_function_passes_down<90>(&VX_Standard_Draw_2DI_Image);
    expect_standard_function_passes_down<91>(&VX_Standard_Draw_DCI_Image);
    expect_standard_function_passes_down<96>(&VX_Standard_Draw_DC_RGB32_Image);
    expect_standard_function_passes_down<97>(&VX_Standard_Draw_DCI_RGB32_Image);
    expect_standard_function_passes_down<100>(&VX_Standard_Draw_DC_Index8_Image);
}

TEST(RendererData, SetActionInstallsOrOnlyDisables) {
    Test_Renderer bottom(nullptr);
    Test_Renderer top(&bottom);
    const VT_Action_Function function = vt_action(&Slot_Recorder<97>::record);
    top.set_action(97, function, 5);
    EXPECT_EQ(top.actions[97].renderer, &top);
    EXPECT_EQ(top.actions[97].function, function);
    EXPECT_EQ(top.actions[97].extra, 5);
    EXPECT_EQ(top.actions[97].enabled, 1);

    // A null function is a request to disable: function and extra keep their values, so the 0
    // passed here does not replace the 5, and only enabled changes.
    top.set_action(97, nullptr, 0);
    EXPECT_EQ(top.actions[97].function, function);
    EXPECT_EQ(top.actions[97].extra, 5);
    EXPECT_EQ(top.actions[97].enabled, 0);

    // Indices outside the table change nothing.
    const Action_Slot before = top.actions[0];
    // The first index on either side of the valid range 0 to Count - 1.
    top.set_action(-1, function, 1);
    top.set_action(VT_Action::Count, function, 1);
    EXPECT_EQ(top.actions[0].function, before.function);
}

TEST(RendererData, UpdateCurrentOptionsCopiesValuesAndAddsMissingOptions) {
    Test_Renderer renderer(nullptr);
    renderer.options.add(VT_Option(u"Magic Color", VT_Option_Enum::Chain, std::int32_t{245}));
    renderer.current_options.add(VT_Option(u"Magic Color", VT_Option_Enum::Chain, std::int32_t{245}));
    renderer.options.add(VT_Option(u"Use Mask", VT_Option_Enum::Renderer, false));
    renderer.current_options.add(VT_Option(u"Elsewhere", VT_Option_Enum::Renderer, std::int32_t{9}));
    // Kept across the update to show that an existing entry gets its new value in place. It must
    // also stay valid when the missing option is added to the same list.
    VT_Option* current_magic = renderer.current_options.find(u"Magic Color");

    renderer.options.find(u"Magic Color")->set(VT_Option_Value(std::int32_t{17}));
    renderer.options.find(u"Use Mask")->set(VT_Option_Value(true));
    renderer.update_current_options();

    EXPECT_EQ(renderer.current_options.find(u"Magic Color"), current_magic);
    EXPECT_EQ(current_magic->value().as_int(), 17);
    ASSERT_NE(renderer.current_options.find(u"Use Mask"), nullptr);
    // This option is of the Renderer kind, so unlike at construction the kind does not limit what
    // is copied here.
    EXPECT_TRUE(renderer.current_options.find(u"Use Mask")->value().as_bool());
    EXPECT_EQ(renderer.current_options.find(u"Elsewhere")->value().as_int(), 9);
    // Magic Color, Elsewhere and Use Mask: an option found only in the current list is kept, and
    // none is entered twice.
    EXPECT_EQ(renderer.current_options.size(), 3u);

    // optimize_current_options does the same.
    renderer.options.find(u"Magic Color")->set(VT_Option_Value(std::int32_t{3}));
    renderer.optimize_current_options();
    EXPECT_EQ(current_magic->value().as_int(), 3);
}

TEST(RendererData, AccessorsAnswerTheRenderersOwnMembers) {
    Test_Renderer renderer(nullptr);
    // The addresses are compared, so an accessor that returned a copy with equal contents would
    // fail.
    EXPECT_EQ(renderer.output_renderer_options(), &renderer.renderer_options);
    EXPECT_EQ(renderer.output_current_renderer_options(), &renderer.current_renderer_options);
    EXPECT_EQ(renderer.output_current_options(), &renderer.current_options);
}

TEST(RendererData, EstablishAllWorksBottomUpTakingTheOutputOfTheRendererBelow) {
    std::vector<std::string> log;
    Recording_Renderer bottom(nullptr, "bottom", log);
    bottom.current_renderer_options.set_window_size({100, 50});
    bottom.current_renderer_options.set_color_system({0});
    bottom.grows_on_establish = true;
    // Built while bottom is still 100 wide, so middle and top begin with 100 as well. The 800 they
    // log can only come from options taken over again during establish_all().
    Recording_Renderer middle(&bottom, "middle", log);
    Recording_Renderer top(&middle, "top", log);
    EXPECT_EQ(top.establish_all(), 0);
    // Each renderer sees the window its next renderer has after establishing.
    EXPECT_EQ(log, (std::vector<std::string>{"bottom establish 100", "middle establish 800", "top establish 800"}));
    EXPECT_EQ(top.current_renderer_options.window_size().y, 600);
    EXPECT_EQ(top.current_renderer_options.color_system().kind, 0);
}

TEST(RendererData, PictureAndUpdateOperationsRunTopDown) {
    std::vector<std::string> log;
    Recording_Renderer bottom(nullptr, "bottom", log);
    Recording_Renderer top(&bottom, "top", log);
    VT_Document_Info info{1};
    // The chain-wide calls start at the top renderer, and its own operation runs before that of
    // the renderer below, the reverse of establish_all().
    top.begin_picture_all(&info);
    top.update_all(VT_Int_Rectangle{0, 0, 7, 7});
    top.end_picture_all();
    EXPECT_EQ(log, (std::vector<std::string>{"top begin", "bottom begin", "top update 7", "bottom update 7", "top end",
                                             "bottom end"}));
}

}  // namespace
