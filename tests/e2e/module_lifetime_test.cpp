// What the module made, held past the module's own life: objects dropped
// after the module is closed, and a mask cache passed between two loaded
// copies of the module file. Each test loads a copy of the file of its own,
// so that closing it is the last close in the process.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vexa/loader.h"
#include "vexa/vexa.h"

namespace {

constexpr std::int32_t Width = 8, Height = 6;

// A copy of the module file under a name of its own, removed with the object.
class Module_Copy {
public:
    explicit Module_Copy(const std::string& name) {
        std::string folder = (std::filesystem::temp_directory_path() / "tarnwick-module-XXXXXX").string();
        if (!mkdtemp(folder.data())) return;
        folder_ = folder;
        path_ = folder_ / name;
        std::filesystem::copy_file(TARNWICK_MODULE_PATH, path_);
    }
    ~Module_Copy() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    Module_Copy(const Module_Copy&) = delete;
    Module_Copy& operator=(const Module_Copy&) = delete;

    std::unique_ptr<VT_Module> open() const {
        std::string error;
        std::unique_ptr<VT_Module> module = VT_Module::open(path_.string(), error);
        EXPECT_TRUE(module) << error;
        return module;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// A 32-bit chain: a device publishing its buffer and a renderer of `module`
// on it, established with "Use Mask" on and, when given, the "Mask Cache"
// value `cache`.
struct Chain {
    Chain(const VT_Module& module, VT_Driver_Data& driver, const VT_Option_Value* cache = nullptr) {
        device.assign(VT_Output_Device::create(&driver, Width, Height, VT_Color_System{1}, true));
        if (!device) return;
        VT_Renderer_Data* below = device.get();
        renderer.assign(module.renderer_entry()(&below));
        if (!renderer) return;
        for (VT_Option_Table* table : {&renderer->options, &renderer->current_options}) {
            table->find(u"Use Mask")->set(VT_Option_Value(true));
            if (cache) table->find(u"Mask Cache")->set(*cache);
        }
        renderer->establish();
    }

    VT_Option_Value mask_cache() const { return renderer->current_options.find(u"Mask Cache")->value(); }

    // Draws the whole window opaque white through `clip` and answers which
    // pixels changed, as a map, highest row first.
    std::string draw_through(const VT_Contour_Set& clip) const {
        VT_Rendition rendition;
        rendition.clip_contours = clip;
        const std::vector<VT_RGB32> pixels(Width * Height, VT_RGB32{255, 255, 255, 255});
        const VT_DCI_Point start{0, Height - 1}, end{Width - 1, 0};
        const VT_Packing packing{{0, 1, 2, 3}};
        const Action_Slot& slot = renderer->actions[VT_Action::Draw_DCI_RGB32_Image];
        vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, 4 * Width,
                                                                pixels.data(), 0, &packing);
        std::string map;
        for (std::int32_t y = Height - 1; y >= 0; --y) {
            for (std::int32_t x = 0; x < Width; ++x) map += device->buffer().rows[y][4 * x] == 255 ? 'o' : '.';
            map += '\n';
        }
        return map;
    }

    VT_Counted_Pointer<VT_Output_Device> device;
    VT_Counted_Pointer<VT_Renderer_Data> renderer;
};

// The left half of the window.
VT_Counted_Pointer<VT_Contour_Data> left_half() {
    VT_Counted_Pointer<VT_Contour_Data> data(new VT_Contour_Data);
    data->contours = {{{0, 0}, {Width / 2, 0}, {Width / 2, Height}, {0, Height}}};
    return data;
}

const std::string Left_Half_Drawn = "oooo....\noooo....\noooo....\noooo....\noooo....\noooo....\n";

std::int64_t outstanding_allocations() {
    const VT_Allocation_Statistics s = VX_Allocation_Statistics();
    return s.allocations - s.frees;
}

// A host may close the module before it drops what the module made: the
// code of every such object stays loaded, and the renderer still draws.
TEST(ModuleLifetime, ObjectsTheModuleMadeMayBeUsedAndDroppedAfterItIsClosed) {
    const Module_Copy copy("closed_early.vxm");
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    const auto clip = left_half();
    const std::int64_t before = outstanding_allocations();
    {
        std::unique_ptr<VT_Module> module = copy.open();
        ASSERT_TRUE(module);
        auto chain = std::make_unique<Chain>(*module, *driver);
        ASSERT_TRUE(chain->renderer);
        const VT_Option_Value cache = chain->mask_cache();  // a reference on the module's cache
        ASSERT_NE(cache.as_pointer(), nullptr);
        module.reset();

        EXPECT_EQ(chain->draw_through(VT_Contour_Set(clip.get())), Left_Half_Drawn);
        chain.reset();  // the renderer's destructor
        // `cache` goes last: the cache's destructor, with its masks.
    }
    EXPECT_EQ(outstanding_allocations(), before);
}

// Two copies of one module file, both open, are two modules. A renderer
// adopts a "Mask Cache" only from its own copy: a cache of the other runs
// the other copy's code, which may be closed while the renderer holds it.
TEST(ModuleLifetime, ARendererAdoptsAMaskCacheOnlyFromItsOwnCopyOfTheModule) {
    const Module_Copy first_file("first.vxm");
    const Module_Copy second_file("second.vxm");
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    const auto clip = left_half();
    const std::int64_t before = outstanding_allocations();
    {
        std::unique_ptr<VT_Module> first = first_file.open();
        std::unique_ptr<VT_Module> second = second_file.open();
        ASSERT_TRUE(first && second);
        auto maker = std::make_unique<Chain>(*first, *driver);
        ASSERT_TRUE(maker->renderer);
        const VT_Option_Value cache = maker->mask_cache();
        ASSERT_NE(cache.as_pointer(), nullptr);

        const Chain same_copy(*first, *driver, &cache);
        const Chain other_copy(*second, *driver, &cache);
        ASSERT_TRUE(same_copy.renderer && other_copy.renderer);
        EXPECT_EQ(same_copy.mask_cache().as_pointer(), cache.as_pointer()) << "the same copy shares the cache";
        EXPECT_NE(other_copy.mask_cache().as_pointer(), cache.as_pointer()) << "the other copy adopted the cache";
        EXPECT_NE(other_copy.mask_cache().as_pointer(), nullptr) << "the other copy made no cache of its own";

        // The first copy's renderers and the module go; the second copy's
        // renderer still draws through a mask, and is destroyed after.
        maker.reset();
        first.reset();
        EXPECT_EQ(other_copy.draw_through(VT_Contour_Set(clip.get())), Left_Half_Drawn);
    }
    EXPECT_EQ(outstanding_allocations(), before);
}

}  // namespace
