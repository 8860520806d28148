// Independent chains, each a renderer of the loaded module on an output
// device of its own, drawing at the same time on threads of their own while
// sharing the driver with its palette, the source images and the clip
// contours through counted references. Each chain must end with exactly the
// buffer it gives when drawn alone; built with ThreadSanitizer (the thread
// preset), no data race may be reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/random_cases.h"
#include "vexa/loader.h"
#include "vexa/vexa.h"

namespace {

// Scene data is built once on the test's thread, then each chain's draws are replayed from a fixed
// seed, first alone and then on four threads at once, and the resulting device buffers are
// compared byte for byte. The comparison rests on repeatability: a chain's options, images, clips
// and positions depend only on its number, so a difference has to come from running beside the
// others. The shared inputs are reused by the solo runs and by the later rounds, so no run may
// alter them.
constexpr std::int32_t Window_Width = 64;
constexpr std::int32_t Window_Height = 48;
constexpr int Chains = 4;
constexpr int Draws_Per_Chain = 240;

// What every chain shares, made before the threads start.
struct Shared_Inputs {
    Shared_Inputs() {
        driver.assign(new VT_Driver_Data);
        palette.assign(new VT_Palette_Data);
        // The cast wraps the tripled component modulo 256: entry 100 gives 300, stored as 44.
        for (int i = 0; i < 256; ++i)
            palette->entries[i].color = {static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i),
                                         static_cast<std::uint8_t>(255 - i), 255};
        VT_Option palette_option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
        palette_option.set(VT_Option_Value(palette.get()));
        driver->options.add(palette_option);
        driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, std::int32_t{0}));

        // The fixed seed gives the same images on every run of the test.
        tarnwick_test::Random_Case random(99);
        for (int n = 0; n < 6; ++n) {
            // Odd n makes a 32-bit image and even n an 8-bit one, three of each, so neither pool
            // is empty when run_chain takes a remainder by its size.
            const bool rgb32 = n % 2 == 1;
            const auto width = static_cast<std::int32_t>(1 + random.below(40));
            const auto height = static_cast<std::int32_t>(1 + random.below(30));
            VT_Shared_Image image(VT_Image::create(width, height, rgb32 ? 32 : 8));
            // Rows are copied one at a time through the image's row pointers, and only the pixels'
            // bytes, since a row may take more bytes than its pixels do.
            for (std::int32_t y = 0; y < height; ++y) {
                if (rgb32) {
                    const std::vector<VT_RGB32> row = random.rgb32_row(static_cast<std::size_t>(width));
                    std::memcpy(image->rows[y], row.data(), row.size() * sizeof(VT_RGB32));
                } else {
                    const std::vector<std::uint8_t> row = random.index_row(static_cast<std::size_t>(width), 245);
                    std::memcpy(image->rows[y], row.data(), row.size());
                }
            }
            (rgb32 ? rgb32_images : index8_images).push_back(image);
        }
        // One set has a single triangle, the other two separate contours with a gap between y 20
        // and 24.
        const std::vector<std::vector<VT_Contour_Point>> shapes[] = {
            {{{4.0, 2.0}, {50.0, 6.0}, {30.0, 44.0}}},
            {{{0.0, 0.0}, {64.0, 0.0}, {64.0, 20.0}, {0.0, 20.0}}, {{20.0, 24.0}, {40.0, 24.0}, {40.0, 48.0}}},
        };
        for (const auto& shape : shapes) {
            VT_Counted_Pointer<VT_Contour_Data> data(new VT_Contour_Data);
            data->contours = shape;
            contours.push_back(data);
        }
    }

    VT_Counted_Pointer<VT_Driver_Data> driver;
    VT_Counted_Pointer<VT_Palette_Data> palette;
    std::vector<VT_Shared_Image> index8_images;
    std::vector<VT_Shared_Image> rgb32_images;
    std::vector<VT_Counted_Pointer<VT_Contour_Data>> contours;
};

// An option the renderer lacks is skipped without an error, yet the current options are still
// worked out again. Callers follow with establish_all.
void set_option(VT_Renderer_Data& renderer, std::u16string_view name, const VT_Option_Value& value) {
    if (VT_Option* option = renderer.options.find(name)) option->set(value);
    renderer.optimize_current_options();
}

// Runs chain `chain` from start to end and returns its device's buffer, or
// an empty buffer if a part of it could not be made.
std::vector<std::uint8_t> run_chain(VX_Renderer_Function entry, const Shared_Inputs& inputs, int chain) {
    // Together with the mask choice below, chains 0 to 3 start with the four different pairs of
    // color system and mask setting.
    const VT_Color_System system{chain % 2};
    VT_Counted_Pointer<VT_Output_Device> device(
        VT_Output_Device::create(inputs.driver.get(), Window_Width, Window_Height, system, true));
    if (!device) return {};
    VT_Renderer_Data* below = device.get();
    // The renderer is declared after the device beneath it, so it is destroyed first, on early
    // returns too.
    std::unique_ptr<VT_Renderer_Data> renderer(entry(&below));
    if (!renderer) return {};
    // The generator belongs to this call, so threads don't disturb each other's sequence. Adding,
    // removing or reordering a random call changes all later draws of the chain.
    tarnwick_test::Random_Case random(static_cast<std::uint64_t>(chain) + 1);
    set_option(*renderer, u"Use Mask", VT_Option_Value(chain % 4 < 2));
    renderer->establish_all();

    for (int draw = 0; draw < Draws_Per_Chain; ++draw) {
        // Options change before draws 39, 79 and so on up to 239, so the last change affects just
        // the final draw.
        if (draw % 40 == 39) {
            set_option(*renderer, u"Use Mask", VT_Option_Value(random.one_in(2)));
            set_option(*renderer, u"As Opaque", VT_Option_Value(random.one_in(3)));
            renderer->establish_all();
        }
        const bool rgb32 = random.one_in(2);
        const auto& pool = rgb32 ? inputs.rgb32_images : inputs.index8_images;
        const VT_Shared_Image image = pool[random.next() % pool.size()];  // a counted reference of this thread
        VT_Rendition rendition;
        if (!random.one_in(3))
            rendition.clip_contours = VT_Contour_Set(inputs.contours[random.next() % inputs.contours.size()].get());
        if (random.one_in(3)) rendition.highlight_mode = 0;
        // The start may lie left of or above the window, so images also cross its edges. Braced
        // initializers are evaluated left to right, which fixes the order of the two random calls.
        const VT_DCI_Point start{static_cast<std::int32_t>(random.below(Window_Width + 9)) - 8,
                                 static_cast<std::int32_t>(random.below(Window_Height + 9))};
        // Both corners are inclusive and y falls along the image: 10 by 4 pixels starting at (5,
        // 20) end at (14, 17).
        const VT_DCI_Point end{start.x + image->width - 1, start.y - image->height + 1};
        // The image's highest row first, each next row one row lower.
        const std::uint8_t* first_row = image->rows[image->height - 1];
        if (rgb32) {
            const VT_Packing packing{{3, 0, 1, 2}};
            // The slot is looked up for each draw, after any establish_all, and the call goes to
            // the renderer the slot names.
            const Action_Slot& slot = renderer->actions[VT_Action::Draw_DCI_RGB32_Image];
            vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(
                slot.renderer, &rendition, &start, &end, image->row_bytes, reinterpret_cast<const VT_RGB32*>(first_row),
                256, &packing);
        } else {
            const Action_Slot& slot = renderer->actions[VT_Action::Draw_DCI_Index8_Image];
            vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end,
                                                                     image->row_bytes, first_row);
        }
    }
    const VT_Image& buffer = device->buffer();
    std::vector<std::uint8_t> result;
    // Whole rows are copied, all row_bytes of them, so the result outlives the device.
    for (std::int32_t y = 0; y < buffer.height; ++y)
        result.insert(result.end(), buffer.rows[y], buffer.rows[y] + buffer.row_bytes);
    return result;
}

TEST(Threads, IndependentChainsDrawAtOnceAsTheyDrawAlone) {
    std::string error;
    // The module stays open for the whole test because entry points into its code.
    const std::unique_ptr<VT_Module> module = VT_Module::open(TARNWICK_MODULE_PATH, error);
    ASSERT_TRUE(module) << error;
    const VX_Renderer_Function entry = module->renderer_entry();
    const Shared_Inputs inputs;

    std::vector<std::vector<std::uint8_t>> alone;
    for (int chain = 0; chain < Chains; ++chain) {
        alone.push_back(run_chain(entry, inputs, chain));
        // Stopping here matters: a chain that failed both alone and threaded would otherwise
        // compare equal as two empty buffers.
        ASSERT_FALSE(alone.back().empty());
        // The device's buffer starts zeroed; the chain must have drawn into it.
        EXPECT_NE(std::count(alone.back().begin(), alone.back().end(), 0),
                  static_cast<std::ptrdiff_t>(alone.back().size()))
            << "chain " << chain << " drew nothing";
    }
    for (int round = 0; round < 3; ++round) {
        // Sized before any thread starts, so each thread assigns its own element without a lock
        // and the vector never reallocates.
        std::vector<std::vector<std::uint8_t>> together(Chains);
        std::vector<std::thread> threads;
        // The chain number is captured by value because the loop changes it while threads run.
        for (int chain = 0; chain < Chains; ++chain)
            threads.emplace_back(
                [&, chain] { together[static_cast<std::size_t>(chain)] = run_chain(entry, inputs, chain); });
        // Joining makes every result visible to the comparison, and must precede the end of the
        // round, which destroys what the threads refer to.
        for (std::thread& thread : threads) thread.join();
        for (int chain = 0; chain < Chains; ++chain)
            EXPECT_TRUE(together[static_cast<std::size_t>(chain)] == alone[static_cast<std::size_t>(chain)])
                << "chain " << chain << " in round " << round << " drew other pixels than when it ran alone";
    }
}

}  // namespace
