// Renderers of the loaded module made, established, drawn through and
// destroyed in random orders, as a host may: chains of several renderers,
// renderers built from one renderer's data sharing its "Mask Cache",
// "Use Mask" turned on and off, masked drawing, the device or any renderer
// destroyed first. Every VT_Object allocation must be freed by the end, and
// no image drawn with clip contours may change a pixel outside its clip
// while the renderer that writes it masks. The same sequences are run again
// with one allocation refused, for every allocation in turn.
//
// Under the sanitizer build, AddressSanitizer and LeakSanitizer also see
// every use after free and every leak.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/guarded_cases.h"
#include "support/winding_reference.h"
#include "vexa/loader.h"
#include "vexa/vexa.h"

namespace {

constexpr std::int32_t Window_Width = 24;
constexpr std::int32_t Window_Height = 16;
constexpr std::size_t Most_Renderers = 5;

using tarnwick_test::between;

std::unique_ptr<VT_Module> open_module() {
    std::string error;
    std::unique_ptr<VT_Module> module = VT_Module::open(TARNWICK_MODULE_PATH, error);
    EXPECT_TRUE(module) << error;
    return module;
}

std::int64_t outstanding_allocations() {
    const VT_Allocation_Statistics s = VX_Allocation_Statistics();
    return s.allocations - s.frees;
}

// What the runs share, made before any allocation is refused: the driver
// with its palette, three clip contour sets and the pixels of the window
// each clips away.
struct Scene {
    explicit Scene(std::int32_t color_system) : system{color_system} {
        driver.assign(new VT_Driver_Data);
        palette.assign(new VT_Palette_Data);
        for (int i = 0; i < 256; ++i)
            palette->entries[i].color = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                         static_cast<std::uint8_t>(i * 7), 255};
        VT_Option palette_option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
        palette_option.set(VT_Option_Value(palette.get()));
        driver->options.add(palette_option);
        driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, color_system));
        const std::vector<std::vector<VT_Contour_Point>> shapes[] = {
            {{{2.0, 1.0}, {14.0, 1.0}, {14.0, 11.0}, {2.0, 11.0}}},
            {{{0.0, 0.0}, {24.0, 16.0}, {0.0, 16.0}}},
            {{{5.0, 3.0}, {9.0, 3.0}, {9.0, 7.0}, {5.0, 7.0}}, {{15.0, 9.0}, {21.0, 9.0}, {18.0, 15.0}}},
        };
        for (std::size_t c = 0; c < contours.size(); ++c) {
            contours[c].assign(new VT_Contour_Data);
            contours[c]->contours = shapes[c];
            // The clip from the winding rule at pixel centres, not from the
            // host's rasteriser the module uses. No centre lies on an edge,
            // so the rule alone decides every pixel.
            for (std::int32_t y = 0; y < Window_Height; ++y)
                for (std::int32_t x = 0; x < Window_Width; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    EXPECT_FALSE(tarnwick_test::near_an_edge(*contours[c], px, py, 0)) << "pixel " << x << ", " << y;
                    clipped[c][static_cast<std::size_t>(y * Window_Width + x)] =
                        tarnwick_test::winding_number(*contours[c], px, py) == 0;
                }
        }
    }

    VT_Color_System system;
    VT_Counted_Pointer<VT_Driver_Data> driver;
    VT_Counted_Pointer<VT_Palette_Data> palette;
    std::array<VT_Counted_Pointer<VT_Contour_Data>, 3> contours;
    std::array<std::array<bool, Window_Width * Window_Height>, 3> clipped{};
};

// One renderer of a run, as the host keeps track of it.
struct Held_Renderer {
    VT_Renderer_Data* renderer = nullptr;  // null once destroyed
    int below = -1;  // index of the renderer it was built on, -1 for the device
    bool established = false;
    bool masking = false;  // "Use Mask" at its last establish
};

// One seeded sequence of host actions on a fresh device.
class Lifetime_Run {
public:
    Lifetime_Run(VX_Renderer_Function entry, const Scene& scene, std::uint64_t seed)
        : entry_(entry), scene_(scene), random_(seed) {}

    // Makes the device, then runs the sequence with allocation number
    // `refused` (counting from the device) refused, or none when negative.
    void run(std::int64_t refused, int steps) {
        device_ = VT_Output_Device::create(scene_.driver.get(), Window_Width, Window_Height, scene_.system, true);
        ASSERT_NE(device_, nullptr);
        if (refused >= 0) VX_Fail_Allocations(refused, 1);
        for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step) act();
        while (any_alive()) destroy(random_alive());
        VX_Fail_Allocations(0, 0);
        if (device_) delete device_;
    }

    std::uint64_t masked_pixels_drawn() const noexcept { return masked_pixels_drawn_; }

    // Destroys the renderers in the given order; the device goes where
    // `device_at` says.
    void destroy_in_order(const std::vector<int>& order, std::size_t device_at) {
        for (std::size_t i = 0; i <= order.size(); ++i) {
            if (i == device_at) {
                delete device_;
                device_ = nullptr;
            }
            if (i < order.size()) destroy(order[i]);
        }
    }
    // The fixed chain of the destruction-order test: A on the device, B and
    // C both built from A's data, all masking, each drawn through.
    void build_shared_chain() {
        device_ = VT_Output_Device::create(scene_.driver.get(), Window_Width, Window_Height, scene_.system, true);
        ASSERT_NE(device_, nullptr);
        for (const int below : {-1, 0, 0}) {
            ASSERT_TRUE(create(below));
            set_use_mask(static_cast<int>(renderers_.size()) - 1, true);
            establish(static_cast<int>(renderers_.size()) - 1);
        }
        for (int r = 0; r < 3; ++r) draw(r);
    }

private:
    void act() {
        switch (random_.next() % 8) {
        case 0:
        case 1:
            if (alive_count() < Most_Renderers) {
                const int below = random_.one_in(3) ? -1 : random_chained();
                create(below < 0 ? -1 : below);
            }
            break;
        case 2: {
            const int r = random_alive();
            if (r >= 0) set_use_mask(r, !random_.one_in(3));
            break;
        }
        case 3:
            if (const int r = random_chained(); r >= 0) establish(r);
            break;
        case 4:
        case 5:
        case 6:
            if (const int r = random_chained(); r >= 0) draw(r);
            break;
        default:
            if (random_.one_in(3)) {
                if (const int r = random_alive(); r >= 0) destroy(r);
            }
            break;
        }
    }

    bool create(int below) {
        VT_Renderer_Data* from =
            below < 0 ? static_cast<VT_Renderer_Data*>(device_) : renderers_[static_cast<std::size_t>(below)].renderer;
        VT_Renderer_Data* renderer = entry_(&from);
        if (!renderer) return false;  // only when an allocation was refused
        renderers_.push_back({renderer, below, false, false});
        return true;
    }

    void set_use_mask(int r, bool on) {
        VT_Renderer_Data& renderer = *renderers_[static_cast<std::size_t>(r)].renderer;
        if (VT_Option* option = renderer.options.find(u"Use Mask")) option->set(VT_Option_Value(on));
        renderer.optimize_current_options();
    }

    // Establishes the chain below r, then r, as establish_all does.
    void establish(int r) {
        renderers_[static_cast<std::size_t>(r)].renderer->establish_all();
        for (int at = r; at >= 0; at = renderers_[static_cast<std::size_t>(at)].below) {
            Held_Renderer& held = renderers_[static_cast<std::size_t>(at)];
            const VT_Option* use_mask = held.renderer->current_options.find(u"Use Mask");
            held.established = true;
            held.masking = use_mask && use_mask->value().as_bool();
        }
    }

    // The renderer on the device that r's images end up in: it writes them
    // into the device's buffer, masked when it masks.
    const Held_Renderer& writer_below(int r) const {
        while (renderers_[static_cast<std::size_t>(r)].below >= 0) r = renderers_[static_cast<std::size_t>(r)].below;
        return renderers_[static_cast<std::size_t>(r)];
    }

    void draw(int r) {
        const bool indexed = scene_.system.kind == 0;
        // Images of the buffer's kind reach a writer and are clipped; the
        // other kind is passed on unclipped by design, and checked only for
        // staying inside its rectangle.
        const bool buffer_kind = !random_.one_in(4);
        const bool rgb32 = indexed != buffer_kind;
        const int contour_set = static_cast<int>(random_.next() % 4);  // 3: none
        VT_Rendition rendition;
        if (contour_set < 3)
            rendition.clip_contours = VT_Contour_Set(scene_.contours[static_cast<std::size_t>(contour_set)].get());
        // Highlighted Index8 drawing maps clipped pixels instead of leaving
        // them, so only RGB32 images are highlighted here.
        if (rgb32 && random_.one_in(3)) rendition.highlight_mode = 1;
        const VT_DCI_Point start{static_cast<std::int32_t>(between(random_, -4, Window_Width)),
                                 static_cast<std::int32_t>(between(random_, -1, Window_Height + 3))};
        const VT_DCI_Point end{static_cast<std::int32_t>(start.x + between(random_, 0, Window_Width + 4)),
                               static_cast<std::int32_t>(start.y - between(random_, 0, Window_Height + 4))};
        const std::int64_t width = std::int64_t{end.x} - start.x + 1;
        const std::int64_t height = std::int64_t{start.y} - end.y + 1;
        const int pixel_bytes = rgb32 ? 4 : 1;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * pixel_bytes));
        for (std::uint8_t& p : pixels) p = static_cast<std::uint8_t>(random_.next());
        const auto row_step = static_cast<std::int32_t>(width * pixel_bytes);

        const VT_Image& buffer = device_->buffer();
        const int buffer_bytes = indexed ? 1 : 4;
        std::vector<std::uint8_t> before;
        for (std::int32_t y = 0; y < Window_Height; ++y)
            before.insert(before.end(), buffer.rows[y], buffer.rows[y] + Window_Width * buffer_bytes);

        const Held_Renderer& top = renderers_[static_cast<std::size_t>(r)];
        const VT_Packing packing{{3, 0, 1, 2}};
        if (rgb32) {
            const Action_Slot& slot = top.renderer->actions[VT_Action::Draw_DCI_RGB32_Image];
            vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step,
                                                                    reinterpret_cast<const VT_RGB32*>(pixels.data()),
                                                                    256, &packing);
        } else {
            const Action_Slot& slot = top.renderer->actions[VT_Action::Draw_DCI_Index8_Image];
            vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step,
                                                                     pixels.data());
        }

        const Held_Renderer& writer = writer_below(r);
        const bool clipped = buffer_kind && contour_set < 3 && writer.established && writer.masking;
        for (std::int32_t y = 0; y < Window_Height; ++y) {
            for (std::int32_t x = 0; x < Window_Width; ++x) {
                const std::uint8_t* now = buffer.rows[y] + x * buffer_bytes;
                const std::uint8_t* old = before.data() + (y * Window_Width + x) * buffer_bytes;
                if (std::equal(now, now + buffer_bytes, old)) continue;
                const bool inside = x >= start.x && x <= end.x && y <= start.y && y >= end.y;
                ASSERT_TRUE(inside) << "pixel (" << x << ", " << y << ") changed outside the image's rectangle";
                if (!clipped) continue;
                ASSERT_FALSE(scene_.clipped[static_cast<std::size_t>(contour_set)]
                                           [static_cast<std::size_t>(y * Window_Width + x)])
                    << "pixel (" << x << ", " << y << ") changed outside the clip of contour set " << contour_set;
                ++masked_pixels_drawn_;
            }
        }
    }

    void destroy(int r) {
        Held_Renderer& held = renderers_[static_cast<std::size_t>(r)];
        delete held.renderer;
        held.renderer = nullptr;
    }

    // A renderer whose whole chain, device included, is still there: only
    // those may be established or drawn through.
    bool chained(int r) const {
        for (; r >= 0; r = renderers_[static_cast<std::size_t>(r)].below)
            if (!renderers_[static_cast<std::size_t>(r)].renderer) return false;
        return device_ != nullptr;
    }
    std::size_t alive_count() const {
        return static_cast<std::size_t>(std::count_if(renderers_.begin(), renderers_.end(),
                                                      [](const Held_Renderer& h) { return h.renderer != nullptr; }));
    }
    bool any_alive() const { return alive_count() > 0; }
    int random_where(bool (Lifetime_Run::*accept)(int) const) {
        std::vector<int> candidates;
        for (int r = 0; r < static_cast<int>(renderers_.size()); ++r)
            if ((this->*accept)(r)) candidates.push_back(r);
        if (candidates.empty()) return -1;
        return candidates[random_.next() % candidates.size()];
    }
    bool alive(int r) const { return renderers_[static_cast<std::size_t>(r)].renderer != nullptr; }
    int random_alive() { return random_where(&Lifetime_Run::alive); }
    int random_chained() { return random_where(&Lifetime_Run::chained); }

    VX_Renderer_Function entry_;
    const Scene& scene_;
    tarnwick_test::Random_Case random_;
    VT_Output_Device* device_ = nullptr;
    std::vector<Held_Renderer> renderers_;
    std::uint64_t masked_pixels_drawn_ = 0;
};

constexpr int Sequence_Steps = 60;

class Lifetimes : public testing::TestWithParam<std::int32_t> {};

TEST_P(Lifetimes, RandomSequencesFreeEverythingAndKeepToTheirClips) {
    const std::unique_ptr<VT_Module> module = open_module();
    ASSERT_TRUE(module);
    const Scene scene(GetParam());
    std::uint64_t masked_pixels = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const std::int64_t before = outstanding_allocations();
        Lifetime_Run run(module->renderer_entry(), scene, seed);
        run.run(-1, Sequence_Steps);
        ASSERT_EQ(outstanding_allocations(), before) << "sequence " << seed << " left VT_Objects allocated";
        masked_pixels += run.masked_pixels_drawn();
    }
    // The sequences do draw through masks, not only around them.
    EXPECT_GT(masked_pixels, 100u);
}

TEST_P(Lifetimes, EveryAllocationRefusedInTurnLeaksNothingAndKeepsToTheClips) {
    const std::unique_ptr<VT_Module> module = open_module();
    ASSERT_TRUE(module);
    const Scene scene(GetParam());
    std::uint64_t runs = 0;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        for (std::int64_t refused = 0;; ++refused) {
            const std::int64_t before = outstanding_allocations();
            const std::int64_t failures = VX_Allocation_Statistics().failures;
            Lifetime_Run run(module->renderer_entry(), scene, seed);
            run.run(refused, Sequence_Steps);
            ASSERT_FALSE(HasFatalFailure()) << "sequence " << seed << " with allocation " << refused << " refused";
            ASSERT_EQ(outstanding_allocations(), before)
                << "sequence " << seed << " with allocation " << refused << " refused left VT_Objects allocated";
            ++runs;
            if (VX_Allocation_Statistics().failures == failures) break;  // the sequence made fewer allocations
        }
    }
    std::printf("%llu runs, each with one allocation refused but the last of each sequence\n",
                static_cast<unsigned long long>(runs));
}

TEST_P(Lifetimes, RenderersSharingACacheAndTheDeviceMayBeDestroyedInAnyOrder) {
    const std::unique_ptr<VT_Module> module = open_module();
    ASSERT_TRUE(module);
    const Scene scene(GetParam());
    std::vector<int> order{0, 1, 2};
    int orders = 0;
    do {
        for (std::size_t device_at = 0; device_at <= order.size(); ++device_at) {
            const std::int64_t before = outstanding_allocations();
            Lifetime_Run run(module->renderer_entry(), scene, 7);
            run.build_shared_chain();
            ASSERT_FALSE(HasFatalFailure());
            run.destroy_in_order(order, device_at);
            ASSERT_EQ(outstanding_allocations(), before)
                << "order " << order[0] << order[1] << order[2] << ", device destroyed at " << device_at;
            ++orders;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);
}

TEST_P(Lifetimes, ARendererMadeWhileAnAllocationIsRefusedIsNotMadeOrHasItsDefaults) {
    const std::unique_ptr<VT_Module> module = open_module();
    ASSERT_TRUE(module);
    const Scene scene(GetParam());
    VT_Counted_Pointer<VT_Output_Device> device(
        VT_Output_Device::create(scene.driver.get(), Window_Width, Window_Height, scene.system, true));
    ASSERT_TRUE(device);
    for (std::int64_t refused = 0;; ++refused) {
        const std::int64_t before = outstanding_allocations();
        const std::int64_t failures = VX_Allocation_Statistics().failures;
        VT_Renderer_Data* from = device.get();
        VX_Fail_Allocations(refused, 1);
        VT_Renderer_Data* renderer = module->renderer_entry()(&from);
        VX_Fail_Allocations(0, 0);
        const bool refusal_seen = VX_Allocation_Statistics().failures != failures;
        if (renderer) {
            for (const VT_Option_Table* table : {&renderer->options, &renderer->current_options}) {
                const VT_Option* magic = table->find(u"Magic Color");
                ASSERT_NE(magic, nullptr);
                EXPECT_EQ(magic->value().as_int(), 245) << "allocation " << refused << " refused";
            }
            delete renderer;
        }
        EXPECT_EQ(outstanding_allocations(), before) << "allocation " << refused << " refused";
        if (!refusal_seen) {
            EXPECT_NE(renderer, nullptr);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ColorSystems, Lifetimes, testing::Values(0, 1),
                         [](const testing::TestParamInfo<std::int32_t>& info) {
                             return info.param == 0 ? std::string("Indexed") : std::string("ThirtyTwoBit");
                         });

}  // namespace
