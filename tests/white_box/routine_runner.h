#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "module/worker_pool.h"
#include "support/guard_pages.h"
#include "support/guarded_cases.h"
#include "support/recording_renderer.h"
#include "support/reference_model.h"

namespace tarnwick {
class CTarnwick;
}

// White-box: drives the renderer's writers and forwarders directly, so only
// test programs that link tarnwick_renderer may use it.
namespace tarnwick_test {

using tarnwick::CTarnwick;

// A writer or a forwarder, by its rule.
struct Routine {
    bool forwards = false;
    Pixel_Kind kind = Pixel_Kind::index8;
    bool masked = false;  // writers only
    bool highlighted = false;
};

// The eight writers in the order of Writer_Rules, then the four forwarders:
// Index8 plain and highlighted, RGB32 plain and highlighted.
inline constexpr std::array<Routine, 12> All_Routines = [] {
    std::array<Routine, 12> routines{};
    std::size_t r = 0;
    for (const Writer_Rule w : Writer_Rules) routines[r++] = {false, w.kind, w.masked, w.highlighted};
    for (const Pixel_Kind kind : {Pixel_Kind::index8, Pixel_Kind::rgb32})
        for (const bool highlighted : {false, true}) routines[r++] = {true, kind, false, highlighted};
    return routines;
}();
inline constexpr std::size_t First_Forwarder = 8;

// "write_index8_masked", "forward_rgb32_runs", "forward_rgb32_highlighted"
// and so on.
std::string routine_name(Routine routine);
inline bool is_writer(Routine routine) noexcept { return !routine.forwards; }
inline Writer_Rule writer_rule(Routine routine) noexcept { return {routine.kind, routine.masked, routine.highlighted}; }
inline Forward_Rule forward_rule(Routine routine) noexcept { return {routine.kind, routine.highlighted}; }

// What a routine left behind: every accessible byte of the colour buffer's
// memory for a writer (canary included), the calls on the next renderer
// for a forwarder.
struct Routine_Outcome {
    std::vector<std::uint8_t> buffer;
    Call_Log calls;
    bool inputs_changed = false;  // a byte of the source's or the mask's memory changed
};

// Thread counts the writers are also run at, every image cut into bands
// however small: two, a count that splits rows unevenly, and more threads
// than many cases have rows.
inline constexpr int Band_Thread_Counts[] = {2, 3, 8};

// A pool for `threads` threads (threads - 1 workers) kept across cases and
// lent to each case's renderer in turn, so no case starts threads.
struct Lent_Workers {
    explicit Lent_Workers(int thread_count)
        : threads(thread_count), pool(tarnwick::Worker_Pool::create(thread_count - 1)) {}
    int threads;
    std::unique_ptr<tarnwick::Worker_Pool> pool;
};

// One Image_Case set up in guarded memory: colour buffers of both depths,
// Index8 and RGB32 sources and a mask raster, each against inaccessible
// pages, sources and mask checked byte for byte after every run; a
// CTarnwick on a Recording_Renderer with that mask at the head of its cache.
// Only the part of a rectangle that is not coverable lacks pixels (see
// Image_Case::coverable).
class Guarded_Case {
public:
    explicit Guarded_Case(const Image_Case& c);
    ~Guarded_Case();
    Guarded_Case(const Guarded_Case&) = delete;
    Guarded_Case& operator=(const Guarded_Case&) = delete;

    // The forwarders do not clip, so they run only on coverable rectangles.
    bool applies(Routine routine) const noexcept;
    // Runs the routine with the pixel loops selected now, on the colour
    // buffer as it was first filled: a writer through the renderer or
    // straight through raster/'s write_image, as the case says.
    Routine_Outcome run(Routine routine);
    // The same with the renderer drawing every image in bands on `workers`
    // and the calling thread (the renderer alone draws on one thread).
    Routine_Outcome run_in_bands(Routine routine, Lent_Workers& workers);
    // The outcome the reference model gives.
    Routine_Outcome expected(Routine routine) const;
    // Empty when the outcomes agree, else where they first differ.
    std::string difference(Routine routine, const Routine_Outcome& expected, const Routine_Outcome& actual) const;

private:
    struct Raster {
        std::unique_ptr<Guarded_Rows> memory;
        VT_Shared_Image view;
        std::vector<std::uint8_t> initial;  // snapshot after filling
    };
    struct Source {
        std::unique_ptr<Guarded_Rows> memory;  // null when no pixel may be read
        Image_Arguments image;
        std::vector<std::uint8_t> initial;
    };

    template <class Pixel> void write(Routine routine, const Image_Arguments& image, const VT_Image& buffer);
    void make_buffer(Raster& raster, std::int32_t bits, Random_Case& random);
    void make_mask(Random_Case& random);
    void make_source(Source& source, int pixel_bytes, Random_Case& random);
    const Raster& buffer_for(Routine routine) const noexcept;
    bool inputs_changed(const Source& source) const;
    std::string locate(const Raster& raster, std::size_t index) const;

    Image_Case case_;
    Raster index8_buffer_;
    Raster rgb32_buffer_;
    Raster mask_;
    Source index8_source_;
    Source rgb32_source_;
    std::uint8_t highlight_palette_[256];
    VT_Counted_Pointer<VT_Contour_Data> contours_;
    VT_Rendition plain_rendition_;  // no clip contours
    VT_Rendition masked_rendition_;  // the contours of the mask at the head of the cache
    std::unique_ptr<Recording_Renderer> logger_;
    CTarnwick* renderer_ = nullptr;
};

// One pool for each of Band_Thread_Counts.
std::vector<Lent_Workers> lent_workers_for_bands();
// Runs a writer in bands on each of `workers`, with the loops selected now
// (named `level`), against `expected`: a message for every thread count at
// which the outcome differs, naming the case, the count and the difference.
std::vector<std::string> banded_differences(Guarded_Case& guarded, Routine routine, const Routine_Outcome& expected,
                                            std::vector<Lent_Workers>& workers, std::uint64_t seed, const char* level);

// Names the case being run, so a fault (a guard page hit) reports its seed
// before the process dies. The first call installs the signal handlers.
void note_running_case(std::uint64_t seed, const std::string& routine, const char* level);

}  // namespace tarnwick_test
