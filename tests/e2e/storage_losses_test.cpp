// The loaded module when the host library has no storage for a clip mask:
// an image is drawn through its clip or not at all, never unclipped or in
// part, and every image left undrawn is a loss the chain records, so a host
// can ask after drawing whether the picture is whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vexa/loader.h"
#include "vexa/vexa.h"

namespace {

constexpr std::int32_t Width = 12, Height = 6;

// The loaded module, a device of either colour system and the clip, the
// left half of the window; renderers of the module are made on the device
// or on one another.
class Chain {
public:
    explicit Chain(std::int32_t color_system) : system_{color_system} {
        std::string error;
        module_ = VT_Module::open(TARNWICK_MODULE_PATH, error);
        EXPECT_TRUE(module_) << error;
        driver_.assign(new VT_Driver_Data);
        driver_->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, color_system));
        device_.assign(VT_Output_Device::create(driver_.get(), Width, Height, system_, true));
        clip_.assign(new VT_Contour_Data);
        clip_->contours = {{{0, 0}, {Width / 2, 0}, {Width / 2, Height}, {0, Height}}};
    }

    // A renderer of the module on `below` (the device when null), with
    // "Use Mask" as given.
    VT_Counted_Pointer<VT_Renderer_Data> renderer_on(VT_Renderer_Data* below, bool use_mask) const {
        if (!below) below = device_.get();
        VT_Counted_Pointer<VT_Renderer_Data> renderer(module_->renderer_entry()(&below));
        if (renderer) {
            for (VT_Option_Table* table : {&renderer->options, &renderer->current_options})
                table->find(u"Use Mask")->set(VT_Option_Value(use_mask));
        }
        return renderer;
    }

    // Every byte of the window set to 0.
    void clear() const {
        const VT_Image& buffer = device_->buffer();
        for (std::int32_t y = 0; y < Height; ++y)
            std::memset(buffer.rows[y], 0, static_cast<std::size_t>(Width * buffer.bits_per_pixel / 8));
    }

    // Draws the whole window in value 7 (index 7, or the bytes 7, 7, 7, 255)
    // through `renderer`, as the image kind the module writes into this
    // colour system's buffer, clipped or not.
    void draw(const VT_Renderer_Data& renderer, bool clipped) const {
        VT_Rendition rendition;
        if (clipped) rendition.clip_contours = VT_Contour_Set(clip_.get());
        const VT_DCI_Point start{0, Height - 1}, end{Width - 1, 0};
        if (system_.kind == 0) {
            const std::vector<std::uint8_t> pixels(Width * Height, 7);
            const Action_Slot& slot = renderer.actions[VT_Action::Draw_DCI_Index8_Image];
            vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end, Width,
                                                                     pixels.data());
        } else {
            const std::vector<VT_RGB32> pixels(Width * Height, VT_RGB32{7, 7, 7, 255});
            const VT_Packing packing{{0, 1, 2, 3}};
            const Action_Slot& slot = renderer.actions[VT_Action::Draw_DCI_RGB32_Image];
            vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, 4 * Width,
                                                                    pixels.data(), 0, &packing);
        }
    }

    // The window as a map, highest row first: 'o' drawn, '.' untouched.
    std::string picture() const {
        const VT_Image& buffer = device_->buffer();
        std::string map;
        for (std::int32_t y = Height - 1; y >= 0; --y) {
            for (std::int32_t x = 0; x < Width; ++x) map += buffer.rows[y][x * buffer.bits_per_pixel / 8] ? 'o' : '.';
            map += '\n';
        }
        return map;
    }

    bool ready() const { return module_ && driver_ && device_ && clip_; }

private:
    VT_Color_System system_;
    std::unique_ptr<VT_Module> module_;
    VT_Counted_Pointer<VT_Driver_Data> driver_;
    VT_Counted_Pointer<VT_Output_Device> device_;
    VT_Counted_Pointer<VT_Contour_Data> clip_;
};

std::string map_of(const char* row) {
    std::string map;
    for (std::int32_t y = 0; y < Height; ++y) map += std::string(row) + '\n';
    return map;
}
const std::string Clipped = map_of("oooooo......");
const std::string Whole = map_of("oooooooooooo");
const std::string Nothing = map_of("............");

class StorageLosses : public testing::TestWithParam<std::int32_t> {
protected:
    void TearDown() override { VX_Fail_Allocations(0, 0); }
};

// Each allocation of a clipped draw refused in turn (the mask, its raster,
// whatever the host library asks for meanwhile): the image is drawn through
// its clip, or left undrawn with one loss recorded.
TEST_P(StorageLosses, AClippedImageIsDrawnThroughItsClipOrLeftUndrawnAndCounted) {
    const Chain chain(GetParam());
    ASSERT_TRUE(chain.ready());
    const VT_Counted_Pointer<VT_Renderer_Data> renderer = chain.renderer_on(nullptr, true);
    ASSERT_TRUE(renderer);
    int undrawn = 0;
    for (std::int64_t refused = 0;; ++refused) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " refused");
        renderer->establish();  // empties the cache: the draw builds its mask
        chain.clear();
        const std::int64_t losses = renderer->storage_losses_all();
        const std::int64_t failures = VX_Allocation_Statistics().failures;
        VX_Fail_Allocations(refused, 1);
        chain.draw(*renderer, true);
        VX_Fail_Allocations(0, 0);
        const std::string picture = chain.picture();
        if (picture == Nothing) {
            EXPECT_EQ(renderer->storage_losses_all() - losses, 1);
            ++undrawn;
        } else {
            EXPECT_EQ(picture, Clipped);
            EXPECT_EQ(renderer->storage_losses_all(), losses);
        }
        if (VX_Allocation_Statistics().failures == failures) {
            EXPECT_EQ(picture, Clipped);
            break;
        }
    }
    EXPECT_GT(undrawn, 0) << "no refusal left an image without its mask";
}

// Without the cache "Use Mask" asks for, each clipped image is a loss;
// unclipped ones are drawn as ever.
TEST_P(StorageLosses, WithoutAMaskCacheEachClippedImageIsALoss) {
    const Chain chain(GetParam());
    ASSERT_TRUE(chain.ready());
    const VT_Counted_Pointer<VT_Renderer_Data> renderer = chain.renderer_on(nullptr, true);
    ASSERT_TRUE(renderer);
    VX_Fail_Allocations(0, 1);  // the cache, the first thing establish allocates
    renderer->establish();
    VX_Fail_Allocations(0, 0);
    ASSERT_EQ(renderer->current_options.find(u"Mask Cache")->value().as_pointer(), nullptr);

    chain.clear();
    chain.draw(*renderer, true);
    chain.draw(*renderer, true);
    EXPECT_EQ(chain.picture(), Nothing);
    EXPECT_EQ(renderer->storage_losses(), 2);
    chain.draw(*renderer, false);
    EXPECT_EQ(chain.picture(), Whole);
    EXPECT_EQ(renderer->storage_losses(), 2);
}

// The renderer a host draws through answers for the whole chain: losses of
// a renderer below it count in its storage_losses_all.
TEST_P(StorageLosses, TheRendererOnTopCountsTheLossesBelowIt) {
    const Chain chain(GetParam());
    ASSERT_TRUE(chain.ready());
    const VT_Counted_Pointer<VT_Renderer_Data> lower = chain.renderer_on(nullptr, true);
    ASSERT_TRUE(lower);
    VX_Fail_Allocations(0, 1);
    lower->establish();
    VX_Fail_Allocations(0, 0);
    const VT_Counted_Pointer<VT_Renderer_Data> upper = chain.renderer_on(lower.get(), false);
    ASSERT_TRUE(upper);
    upper->establish();

    // The upper renderer sees no colour buffer and hands the image to the
    // lower one, which writes it.
    chain.clear();
    chain.draw(*upper, true);
    EXPECT_EQ(chain.picture(), Nothing);
    EXPECT_EQ(upper->storage_losses(), 0);
    EXPECT_GT(lower->storage_losses(), 0);
    EXPECT_EQ(upper->storage_losses_all(), lower->storage_losses());
}

INSTANTIATE_TEST_SUITE_P(ColorSystems, StorageLosses, testing::Values(0, 1),
                         [](const testing::TestParamInfo<std::int32_t>& info) {
                             return info.param == 0 ? std::string("Indexed") : std::string("ThirtyTwoBit");
                         });

}  // namespace
