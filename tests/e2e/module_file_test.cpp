// The built module file, loaded and used as a host uses it: through the
// loader and the one export.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "vexa/loader.h"
#include "vexa/vexa.h"

// Every allocation of this process through the global operator new, so a test
// can see that a call allocated nothing of any kind.
namespace {
// Tests read this before and after a call and compare the two values, so only the difference
// matters. The standard library's default array and nothrow forms of new end up in the replacement
// below and are counted too; a direct malloc is not.
std::atomic<std::int64_t> global_allocations{0};
}  // namespace

// Counts the request before trying it, so one that fails is counted as well. A size of 0 asks
// malloc for 1 byte: malloc(0) may return null, which would be taken for exhaustion and throw.
void* operator new(std::size_t size) {
    global_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* storage = std::malloc(size ? size : 1)) return storage;
    throw std::bad_alloc();
}
// Storage from the replaced new comes from malloc, so both forms of delete must hand it to free.
void operator delete(void* storage) noexcept { std::free(storage); }
void operator delete(void* storage, std::size_t) noexcept { std::free(storage); }

namespace {

// Checks in the constructor only record a failure and the test body still runs, so each test first
// asserts module and device before using them.
class ModuleFile : public ::testing::Test {
protected:
    ModuleFile() {
        std::string error;
        module = VT_Module::open(TARNWICK_MODULE_PATH, error);
        EXPECT_TRUE(module) << error;
        EXPECT_TRUE(error.empty()) << error;

        VT_Palette palette(new VT_Palette_Data);
        // Entry i is the opaque grey (i, i, i), for example entry 5 is (5, 5, 5, 255).
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            palette->entries[i].color = {v, v, v, 255};
        }
        driver->options.add(VT_Option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr)))
            ->set(VT_Option_Value(palette.get()));
        driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, std::int32_t{0}));
        // An indexed device 8 pixels wide and 4 high, so its rows are 0 to 3; the last argument
        // makes it publish its colour buffer.
        device.assign(VT_Output_Device::create(driver.get(), 8, 4, VT_Color_System{0}, true));
        EXPECT_TRUE(device);
    }

    // Members are destroyed in reverse order: device, then driver, and the module last.
    std::unique_ptr<VT_Module> module;
    VT_Counted_Pointer<VT_Driver_Data> driver{new VT_Driver_Data};
    VT_Counted_Pointer<VT_Output_Device> device;
};

TEST_F(ModuleFile, MakesARendererOnAChainAndDestroysIt) {
    ASSERT_TRUE(module && device);
    // Taken after the fixture is built, so the balance at the end covers the renderer's work and
    // not the fixture's.
    const VT_Allocation_Statistics before = VX_Allocation_Statistics();
    const std::int32_t buffer_references = device->buffer().reference_count.load();

    VT_Renderer_Data* from = device.get();
    VT_Renderer_Data* renderer = module->renderer_entry()(&from);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->next_renderer, device.get());
    EXPECT_EQ(renderer->driver_data, driver.get());
    for (const char16_t* name : {u"Magic Color", u"Use Mask", u"Intercept Textures", u"As Opaque", u"Mask Cache"}) {
        SCOPED_TRACE(VT_String(name).to_utf8());
        EXPECT_NE(renderer->options.find(name), nullptr);
        EXPECT_NE(renderer->current_options.find(name), nullptr);
    }
    // With the five names found above, this rules out any further option.
    EXPECT_EQ(renderer->options.size(), 5u);

    // Established on an indexed device that publishes its buffer, the
    // renderer writes Index8 images into that buffer, leaving out index 245.
    EXPECT_EQ(renderer->establish_all(), 0);
    EXPECT_EQ(device->buffer().reference_count.load(), buffer_references + 1) << "the renderer holds the buffer";
    // The end point is inclusive: x 1 to 3 of row 2 take the three pixels. 5 lands at x 1, 245 is
    // skipped at x 2 and 7 lands at x 3, while x 0 and 4 lie just outside the image.
    const std::uint8_t pixels[3] = {5, 245, 7};
    const VT_DCI_Point start{1, 2}, end{3, 2};
    const VT_Rendition rendition;
    const Action_Slot& slot = renderer->actions[VT_Action::Draw_DCI_Index8_Image];
    ASSERT_EQ(slot.enabled, 1);
    vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end, 3, pixels);
    // The test never fills the buffer, so the zeros expected below rely on the device starting out
    // zeroed.
    const std::uint8_t* row = device->buffer().rows[2];
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 5);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[3], 7);
    EXPECT_EQ(row[4], 0);

    // The renderer is held by a plain pointer here, so the test deletes it, and must do so before
    // reading the final counts.
    delete renderer;
    EXPECT_EQ(device->buffer().reference_count.load(), buffer_references);
    const VT_Allocation_Statistics after = VX_Allocation_Statistics();
    EXPECT_EQ(after.allocations - before.allocations, after.frees - before.frees) << "everything it made is freed";
}

TEST_F(ModuleFile, WithoutStorageTheExportReturnsNullAndMakesNothing) {
    ASSERT_TRUE(module && device);
    const std::size_t options = device->options.size();
    const VT_Allocation_Statistics before = VX_Allocation_Statistics();
    const std::int64_t serial = VEXA.object_counter.load();
    VT_Renderer_Data* from = device.get();
    // Fetched ahead of the measured stretch, so that only the call itself is counted.
    const VX_Renderer_Function entry = module->renderer_entry();

    const std::int64_t global_before = global_allocations.load();
    VX_Fail_Allocations(0, -1);
    VT_Renderer_Data* renderer = entry(&from);
    // Ends the refusals, and the counter is read next, before any check: the test framework may
    // allocate through the global new itself.
    VX_Fail_Allocations(0, 0);
    const std::int64_t global_after = global_allocations.load();

    EXPECT_EQ(renderer, nullptr);
    const VT_Allocation_Statistics after = VX_Allocation_Statistics();
    // Exactly one refusal means the export gives up at once instead of asking again.
    EXPECT_EQ(after.failures - before.failures, 1) << "one request for storage";
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.frees, before.frees);
    EXPECT_EQ(global_after, global_before) << "no other allocation of any kind";
    EXPECT_EQ(VEXA.object_counter.load(), serial) << "no counted object was constructed";
    EXPECT_EQ(device->options.size(), options);
    // A failed call leaves the caller's pointer as it was.
    EXPECT_EQ(from, device.get());
}

TEST(ModuleLoader, FailuresNameThePathAndTheReason) {
    // The first two reasons are the wording of the Linux dynamic loader, so these cases hold only
    // where it reports errors that way.
    const struct {
        const char* label;
        std::string path;
        const char* reason;  // part of the loader's reason
    } cases[] = {
        {"a missing file", "/nonexistent/modules/tarnwick10.vxm", "No such file"},
        {"a file that is no shared library", TARNWICK_SOURCE_DIR "/tests/CMakeLists.txt", "invalid ELF header"},
        {"a shared library without the export", VEXA_LIBRARY_PATH, "VX_Renderer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        EXPECT_EQ(VT_Module::open(c.path, error), nullptr);
        // The message must go on after the path and ": ". The first path has 35 characters, so its
        // message needs at least 38. A failure here also ends the test, leaving later cases unrun.
        ASSERT_GT(error.size(), c.path.size() + 2) << error;
        EXPECT_EQ(error.substr(0, c.path.size() + 2), c.path + ": ") << error;
        // The search starts behind the path, so a path that happens to contain the reason cannot
        // satisfy it.
        EXPECT_NE(error.find(c.reason, c.path.size()), std::string::npos) << error;
    }
}

}  // namespace
