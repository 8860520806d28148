// Chains of the loaded module drawing images large enough to be drawn in
// bands on worker threads (TARNWICK_THREADS=4 in this program), alone and
// several at once on threads of their own. Each chain must end with the
// buffer the renderer's code gives when it draws every image on the calling
// thread alone; the renderers of the process share one pool of workers,
// which is gone once they are destroyed; and a child forked after the
// workers started draws and ends normally. Under ThreadSanitizer (the thread
// preset) any race between the bands, the workers or the chains is reported.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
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
#include "support/run_program.h"
#include "vexa/loader.h"
#include "vexa/vexa.h"

// The forked child starts workers of its own, which ThreadSanitizer allows
// only when told to.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
#endif
#endif

namespace {

using tarnwick_test::process_thread_count;
using tarnwick_test::thread_count_before_threads;
using tarnwick_test::thread_count_returns_to;

constexpr int Band_Threads = 4;

// The module reads TARNWICK_THREADS once, when its first renderer is made:
// set before any test runs.
class Four_Threads : public testing::Environment {
public:
    void SetUp() override { setenv("TARNWICK_THREADS", std::to_string(Band_Threads).c_str(), 1); }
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

std::vector<std::uint8_t> buffer_bytes(VT_Output_Device& device) {
    const VT_Image& buffer = device.buffer();
    std::vector<std::uint8_t> bytes;
    for (std::int32_t y = 0; y < buffer.height; ++y)
        bytes.insert(bytes.end(), buffer.rows[y], buffer.rows[y] + buffer.row_bytes);
    return bytes;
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

    return buffer_bytes(*device);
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

// An RGB32 window of the first kind, an image that covers it, and renderers
// of the module made on it.
struct Large_Window {
    explicit Large_Window(VX_Renderer_Function renderer_entry) : entry(renderer_entry) {}

    // A renderer on the device with "Use Mask" off; null if none was made.
    std::unique_ptr<VT_Renderer_Data> renderer() const {
        VT_Renderer_Data* below = device.get();
        std::unique_ptr<VT_Renderer_Data> made(entry(&below));
        if (made) set_use_mask(*made, false);
        return made;
    }
    // The buffer after `renderer` draws the image into a cleared one.
    std::vector<std::uint8_t> draw_image(VT_Renderer_Data& renderer) const {
        const VT_Image& buffer = device->buffer();
        for (std::int32_t y = 0; y < buffer.height; ++y) std::memset(buffer.rows[y], 0, buffer.row_bytes);
        draw(renderer, *image, true, VT_Rendition{}, {0, kind.height - 1});
        return buffer_bytes(*device);
    }

    VX_Renderer_Function entry;
    const Chain_Kind& kind = Chain_Kinds[0];
    VT_Counted_Pointer<VT_Driver_Data> driver = make_driver(kind.color_system);
    VT_Counted_Pointer<VT_Output_Device> device{
        VT_Output_Device::create(driver.get(), kind.width, kind.height, VT_Color_System{kind.color_system}, true)};
    VT_Shared_Image image = make_image(kind, 7);
};

// No thread before the first large image, the workers while the renderer
// lives, none once it is destroyed and the module closed.
TEST(BandedThreads, WorkersStartAtTheFirstLargeImageAndEndWithTheirRenderer) {
    const int before = thread_count_before_threads();
    auto loaded = std::make_unique<Module>();
    ASSERT_TRUE(loaded->module);
    const Large_Window window(loaded->module->renderer_entry());
    ASSERT_TRUE(window.device);
    std::unique_ptr<VT_Renderer_Data> renderer = window.renderer();
    ASSERT_TRUE(renderer);

    const VT_Shared_Image small(VT_Image::create(64, 64, 32));
    draw(*renderer, *small, true, VT_Rendition{}, {0, 63});
    EXPECT_EQ(before, process_thread_count()) << "threads started for a small image";
    window.draw_image(*renderer);
    EXPECT_EQ(before + Band_Threads - 1, process_thread_count());
    window.draw_image(*renderer);
    EXPECT_EQ(before + Band_Threads - 1, process_thread_count()) << "the next image started threads";

    renderer.reset();
    EXPECT_TRUE(thread_count_returns_to(before)) << process_thread_count() << " threads, " << before << " before";
    loaded.reset();
    EXPECT_EQ(before, process_thread_count());
}

// However many renderers draw large images, the process has one pool of
// workers, which goes with the last of them.
TEST(BandedThreads, TheRenderersOfAProcessShareOnePoolOfWorkers) {
    const int before = thread_count_before_threads();
    const Module loaded;
    ASSERT_TRUE(loaded.module);
    const Large_Window window(loaded.module->renderer_entry());
    ASSERT_TRUE(window.device);
    std::vector<std::unique_ptr<VT_Renderer_Data>> renderers;
    for (int n = 0; n < 24; ++n) {
        renderers.push_back(window.renderer());
        ASSERT_TRUE(renderers.back());
        window.draw_image(*renderers.back());
    }
    EXPECT_EQ(before + Band_Threads - 1, process_thread_count()) << "after 24 renderers drew a large image each";
    renderers.erase(renderers.begin(), renderers.end() - 1);
    EXPECT_EQ(before + Band_Threads - 1, process_thread_count()) << "the last renderer's workers";
    renderers.clear();
    EXPECT_TRUE(thread_count_returns_to(before)) << process_thread_count() << " threads, " << before << " before";
}

// A forked child of a process whose renderer has drawn in bands: the child's
// copy of the renderer draws on workers of the child's own and is
// destroyed, a renderer made in the child does the same, and the child ends
// normally; the parent's renderer goes on drawing on its workers. The exit
// code of the child says what failed.
enum Child_Outcome : int { child_ended_well, copy_drew_wrong, no_workers_of_its_own, new_renderer_failed };

int draw_in_child(const Large_Window& window, std::unique_ptr<VT_Renderer_Data> copied,
                  const std::vector<std::uint8_t>& expected) {
    // qemu-user (7.2) stops with an assertion when a child forked from a
    // many-threaded program starts a thread: under an emulator the child
    // only destroys its copy.
    if (tarnwick_test::target_runner()) {
        copied.reset();
        return child_ended_well;
    }
    const int before = thread_count_before_threads();
    const bool drew_right = window.draw_image(*copied) == expected;
    const int threads = process_thread_count();
    copied.reset();
    if (!drew_right) return copy_drew_wrong;
    if (threads != before + Band_Threads - 1) return no_workers_of_its_own;
    const std::unique_ptr<VT_Renderer_Data> made = window.renderer();
    if (!made || window.draw_image(*made) != expected) return new_renderer_failed;
    return child_ended_well;
}

std::string child_status_text(int status) {
    if (WIFSIGNALED(status)) return std::string("ended by signal ") + strsignal(WTERMSIG(status));
    if (!WIFEXITED(status)) return "did not end";
    switch (WEXITSTATUS(status)) {
    case child_ended_well: return "ended well";
    case copy_drew_wrong: return "drew other pixels with its copy of the renderer";
    case no_workers_of_its_own: return "drew on no workers of its own";
    case new_renderer_failed: return "drew other pixels with a renderer of its own";
    default: return "exited with " + std::to_string(WEXITSTATUS(status));
    }
}

TEST(BandedThreads, AForkedChildDrawsOnWorkersOfItsOwnAndEndsNormally) {
    const Module loaded;
    ASSERT_TRUE(loaded.module);
    const Large_Window window(loaded.module->renderer_entry());
    ASSERT_TRUE(window.device);
    std::unique_ptr<VT_Renderer_Data> renderer = window.renderer();
    ASSERT_TRUE(renderer);
    const std::vector<std::uint8_t> expected = window.draw_image(*renderer);

    const pid_t child = fork();
    ASSERT_NE(child, -1) << std::strerror(errno);
    if (child == 0) {
        alarm(60);  // a child that hangs ends
        _exit(draw_in_child(window, std::move(renderer), expected));
    }
    EXPECT_TRUE(window.draw_image(*renderer) == expected) << "the parent drew other pixels after the fork";
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the child had not ended after 90 s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == child_ended_well)
        << "the child " << child_status_text(status);
}

}  // namespace
