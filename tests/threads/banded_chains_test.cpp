// Chains of the loaded module drawing images large enough to be drawn in
// bands on worker threads (TARNWICK_THREADS=4 in this program), alone and
// several at once on threads of their own. Each chain must end with the
// buffer the renderer's code gives when it draws every image on the calling
// thread alone, and the workers must be gone once the renderers are
// destroyed. Under ThreadSanitizer (the thread preset) any race between the
// bands, the workers or the chains is reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "module/renderer.h"
#include "support/process_threads.h"
#include "support/random_cases.h"
#include "vexa/loader.h"
#include "vexa/vexa.h"

namespace {

using tarnwick_test::process_thread_count;
using tarnwick_test::thread_count_before_threads;
using tarnwick_test::thread_count_returns_to;

constexpr int Threads_Per_Renderer = 4;

// The module reads TARNWICK_THREADS once, when its first renderer is made:
// set before any test runs.
class Four_Threads : public testing::Environment {
public:
    void SetUp() override { setenv("TARNWICK_THREADS", std::to_string(Threads_Per_Renderer).c_str(), 1); }
};
testing::Environment* const four_threads = testing::AddGlobalTestEnvironment(new Four_Threads);

// Windows of 4 MiB and more of colour buffer: every image filling them is
// banded.
struct Chain_Kind {
    std::int32_t color_system;  // 0 indexed (Index8 written), 1 RGB32
    std::int32_t width;
    std::int32_t height;
};
constexpr Chain_Kind Chain_Kinds[] = {{1, 1024, 1040}, {0, 2048, 2050}, {1, 1100, 1024}};

struct Module {
    Module() {
        std::string error;
        module = VT_Module::open(TARNWICK_MODULE_PATH, error);
        EXPECT_TRUE(module) << error;
    }
    std::unique_ptr<VT_Module> module;
};

VT_Counted_Pointer<VT_Driver_Data> make_driver(std::int32_t color_system) {
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    VT_Counted_Pointer<VT_Palette_Data> palette(new VT_Palette_Data);
    for (int i = 0; i < 256; ++i)
        palette->entries[i].color = {static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(255 - i),
                                     static_cast<std::uint8_t>(i), 255};
    VT_Option palette_option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
    palette_option.set(VT_Option_Value(palette.get()));
    driver->options.add(palette_option);
    driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, color_system));
    return driver;
}

void set_use_mask(VT_Renderer_Data& renderer, bool on) {
    renderer.options.find(u"Use Mask")->set(VT_Option_Value(on));
    renderer.optimize_current_options();
    renderer.establish_all();
}

// An image of the chain's pixel kind, a little larger than the window, of
// seeded pixels (transparent ones, alpha 0 and the magic index, included).
VT_Shared_Image make_image(const Chain_Kind& kind, std::uint64_t seed) {
    tarnwick_test::Random_Case random(seed);
    const bool rgb32 = kind.color_system == 1;
    VT_Shared_Image image(VT_Image::create(kind.width + 9, kind.height + 5, rgb32 ? 32 : 8));
    for (std::int32_t y = 0; y < image->height; ++y) {
        if (rgb32) {
            const std::vector<VT_RGB32> row = random.rgb32_row(static_cast<std::size_t>(image->width));
            std::memcpy(image->rows[y], row.data(), row.size() * sizeof(VT_RGB32));
        } else {
            const std::vector<std::uint8_t> row = random.index_row(static_cast<std::size_t>(image->width), 245);
            std::memcpy(image->rows[y], row.data(), row.size());
        }
    }
    return image;
}

void draw(VT_Renderer_Data& renderer, const VT_Image& image, bool rgb32, const VT_Rendition& rendition,
          VT_DCI_Point start) {
    const VT_DCI_Point end{start.x + image.width - 1, start.y - image.height + 1};
    const std::uint8_t* first_row = image.rows[image.height - 1];
    if (rgb32) {
        const VT_Packing packing{{3, 0, 1, 2}};
        const Action_Slot& slot = renderer.actions[VT_Action::Draw_DCI_RGB32_Image];
        vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(
            slot.renderer, &rendition, &start, &end, image.row_bytes, reinterpret_cast<const VT_RGB32*>(first_row), 256,
            &packing);
    } else {
        const Action_Slot& slot = renderer.actions[VT_Action::Draw_DCI_Index8_Image];
        vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end,
                                                                 image.row_bytes, first_row);
    }
}

// Draws chain `chain`: plain, highlighted, and clipped by a mask, each image
// hanging over the window's edges; returns the device's buffer, empty if a
// part could not be made.
std::vector<std::uint8_t> run_chain(VX_Renderer_Function entry, int chain) {
    const Chain_Kind& kind = Chain_Kinds[chain];
    const bool rgb32 = kind.color_system == 1;
    const VT_Counted_Pointer<VT_Driver_Data> driver = make_driver(kind.color_system);
    VT_Counted_Pointer<VT_Output_Device> device(
        VT_Output_Device::create(driver.get(), kind.width, kind.height, VT_Color_System{kind.color_system}, true));
    if (!device) return {};
    VT_Renderer_Data* below = device.get();
    std::unique_ptr<VT_Renderer_Data> renderer(entry(&below));
    if (!renderer) return {};
    set_use_mask(*renderer, true);

    VT_Counted_Pointer<VT_Contour_Data> clip(new VT_Contour_Data);
    const double w = kind.width, h = kind.height;
    clip->contours = {{{0.1 * w, 0.05 * h}, {0.95 * w, 0.3 * h}, {0.4 * w, 0.97 * h}},
                      {{0.6 * w, 0.6 * h}, {0.9 * w, 0.62 * h}, {0.7 * w, 0.9 * h}}};
    VT_Rendition plain, highlighted, clipped, clipped_highlighted;
    highlighted.highlight_mode = 0;
    clipped.clip_contours = VT_Contour_Set(clip.get());
    clipped_highlighted.clip_contours = VT_Contour_Set(clip.get());
    clipped_highlighted.highlight_mode = 0;

    const auto seed = static_cast<std::uint64_t>(chain) * 16;
    const VT_DCI_Point corner{-3, kind.height + 1};
    draw(*renderer, *make_image(kind, seed + 1), rgb32, plain, corner);
    draw(*renderer, *make_image(kind, seed + 2), rgb32, highlighted, {-5, kind.height + 2});
    draw(*renderer, *make_image(kind, seed + 3), rgb32, clipped, corner);
    draw(*renderer, *make_image(kind, seed + 4), rgb32, clipped_highlighted, {-1, kind.height + 3});
    set_use_mask(*renderer, false);
    draw(*renderer, *make_image(kind, seed + 5), rgb32, clipped, {-7, kind.height});

    const VT_Image& buffer = device->buffer();
    std::vector<std::uint8_t> result;
    for (std::int32_t y = 0; y < buffer.height; ++y)
        result.insert(result.end(), buffer.rows[y], buffer.rows[y] + buffer.row_bytes);
    return result;
}

// The renderer's own code, of which the module file is built, drawing every
// image on the calling thread: the reference for the banded pictures.
VT_Renderer_Data* unbanded_renderer(VT_Renderer_Data** below) {
    auto* renderer = new tarnwick::CTarnwick(below);
    if (renderer) renderer->band_threads = 1;
    return renderer;
}

TEST(BandedThreads, ChainsDrawingLargeImagesAloneAndAtOnceDrawAsOnOneThread) {
    const Module loaded;
    ASSERT_TRUE(loaded.module);
    const VX_Renderer_Function entry = loaded.module->renderer_entry();
    constexpr int chains = static_cast<int>(std::size(Chain_Kinds));

    std::vector<std::vector<std::uint8_t>> unbanded;
    for (int chain = 0; chain < chains; ++chain) {
        unbanded.push_back(run_chain(unbanded_renderer, chain));
        ASSERT_FALSE(unbanded.back().empty());
        EXPECT_TRUE(run_chain(entry, chain) == unbanded.back())
            << "chain " << chain << " drew other pixels in bands than on one thread";
    }
    std::vector<std::vector<std::uint8_t>> together(chains);
    std::vector<std::thread> threads;
    for (int chain = 0; chain < chains; ++chain)
        threads.emplace_back([&, chain] { together[static_cast<std::size_t>(chain)] = run_chain(entry, chain); });
    for (std::thread& thread : threads) thread.join();
    for (int chain = 0; chain < chains; ++chain)
        EXPECT_TRUE(together[static_cast<std::size_t>(chain)] == unbanded[static_cast<std::size_t>(chain)])
            << "chain " << chain << " drew other pixels beside the others than on one thread";
}

// No thread before the first large image, the workers while the renderer
// lives, none once it is destroyed and the module closed.
TEST(BandedThreads, WorkersStartAtTheFirstLargeImageAndEndWithTheirRenderer) {
    const int before = thread_count_before_threads();
    auto loaded = std::make_unique<Module>();
    ASSERT_TRUE(loaded->module);
    const Chain_Kind& kind = Chain_Kinds[0];
    const VT_Counted_Pointer<VT_Driver_Data> driver = make_driver(kind.color_system);
    VT_Counted_Pointer<VT_Output_Device> device(
        VT_Output_Device::create(driver.get(), kind.width, kind.height, VT_Color_System{kind.color_system}, true));
    ASSERT_TRUE(device);
    VT_Renderer_Data* below = device.get();
    std::unique_ptr<VT_Renderer_Data> renderer(loaded->module->renderer_entry()(&below));
    ASSERT_TRUE(renderer);
    set_use_mask(*renderer, false);

    const VT_Shared_Image small(VT_Image::create(64, 64, 32));
    draw(*renderer, *small, true, VT_Rendition{}, {0, 63});
    EXPECT_EQ(before, process_thread_count()) << "threads started for a small image";
    const VT_Shared_Image large = make_image(kind, 7);
    draw(*renderer, *large, true, VT_Rendition{}, {0, kind.height - 1});
    EXPECT_EQ(before + Threads_Per_Renderer - 1, process_thread_count());
    draw(*renderer, *large, true, VT_Rendition{}, {0, kind.height - 1});
    EXPECT_EQ(before + Threads_Per_Renderer - 1, process_thread_count()) << "the next image started threads";

    renderer.reset();
    EXPECT_TRUE(thread_count_returns_to(before)) << process_thread_count() << " threads, " << before << " before";
    loaded.reset();
    EXPECT_EQ(before, process_thread_count());
}

}  // namespace
