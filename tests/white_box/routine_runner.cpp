/*
 * Runs one generated image case through the module's image routines over guarded memory and
 * compares the outcome with a reference model. A Guarded_Case builds the colour buffers, mask and
 * source images from the case's seed and keeps a snapshot of each raster's starting bytes. run()
 * restores the target buffer, draws or forwards, and returns the resulting bytes or logged calls;
 * expected() computes the same outcome from the model, and difference() puts the first mismatch
 * into words. Call note_running_case before a run, so that a memory fault inside the loops still
 * names its case.
 */
#include "white_box/routine_runner.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "module/renderer.h"
#include "module/renderer_bands.h"
#include "raster/image_requests.h"
#include "raster/row_bands.h"
#include "support/pixel_text.h"

namespace tarnwick_test {

using tarnwick::Mask_Cache_Data;

namespace {

bool uses_rgb32(Routine routine) { return routine.kind == Pixel_Kind::rgb32; }

// One image row's pixels: as Random_Case's rows lean, or with every
// transparent one made drawable.
std::vector<std::uint8_t> index8_row(Random_Case& random, const Image_Case& c, std::size_t n) {
    std::vector<std::uint8_t> row = random.index_row(n, c.magic);
    // A magic colour outside 0 to 255 equals no byte, so such rows need no change. Otherwise
    // flipping the lowest bit yields a value sure to differ from the magic one: with magic 7, each
    // 7 becomes 6.
    if (c.pixel_mix == Pixel_Mix::no_transparent && c.magic >= 0 && c.magic <= 255) {
        for (std::uint8_t& v : row)
            if (v == c.magic) v = static_cast<std::uint8_t>(v ^ 1);
    }
    return row;
}

std::vector<VT_RGB32> rgb32_row(Random_Case& random, const Image_Case& c, std::size_t n) {
    std::vector<VT_RGB32> row = random.rgb32_row(n);
    if (c.pixel_mix == Pixel_Mix::no_transparent) {
        // Alpha 0 is the transparent case here; 1 is the smallest change that makes the pixel
        // count as drawable.
        for (VT_RGB32& p : row)
            if (p.a == 0) p.a = 1;
    }
    return row;
}

// The spacing, padding and guard come from the case, so one shape of raster is tried in many
// placements in memory.
Row_Layout layout_of(const Raster_Layout& raster, std::size_t rows, std::size_t row_length) {
    return Row_Layout{rows, row_length, raster.spacing, raster.padding, raster.guard};
}

// Signal-safe note of the case being run.
char fault_note[256];
// Worked out together with the note, so that the handler has nothing left to compute.
std::size_t fault_note_length = 0;
struct sigaction previous_segv;
struct sigaction previous_bus;

// Writes the prepared note with write(), which may be called in a signal handler, unlike the
// formatting functions of stdio. The text is therefore made ahead of time by note_running_case.
void on_fault(int signal) {
    if (write(STDERR_FILENO, fault_note, fault_note_length) < 0) {
        // nothing more can be done inside a signal handler
    }
    // Back to the handler before this one; returning repeats the faulting
    // access under it, so the sanitizer or the default action reports it.
    sigaction(signal, signal == SIGSEGV ? &previous_segv : &previous_bus, nullptr);
}

}  // namespace

// The name goes into both the fault note and the difference messages, for example
// forward_rgb32_highlighted or forward_index8_runs.
std::string routine_name(Routine routine) {
    if (is_writer(routine)) return "write_" + writer_name(writer_rule(routine));
    return std::string("forward_") + (uses_rgb32(routine) ? "rgb32" : "index8") +
           (routine.highlighted ? "_highlighted" : "_runs");
}

// Replaces the note that on_fault prints. The handlers are installed on the first call only: a
// second installation would save on_fault itself as the previous handler, and a fault would then
// return to it over and over instead of reaching the sanitizer or the default action.
void note_running_case(std::uint64_t seed, const std::string& routine, const char* level) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = on_fault;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &previous_segv);
        sigaction(SIGBUS, &action, &previous_bus);
    });
    const int length = std::snprintf(
        fault_note, sizeof fault_note, "\n*** fault in case %llu, %s, %s loops (rerun with TARNWICK_SEED=%llu)\n",
        static_cast<unsigned long long>(seed), routine.c_str(), level, static_cast<unsigned long long>(seed));
    // snprintf returns the length the full text would have had, not what it stored. A text of 300
    // characters leaves 255 in the 256-byte array, so the length is capped there; a negative
    // result means failure and leaves nothing to print.
    fault_note_length = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof fault_note - 1);
}

// Builds all memory of the case once; later runs only restore the buffer they write. The renderer
// is set up by hand, with palette, magic colour, window size and options taken from the case, so
// that it and the model in expected() work from the same settings.
Guarded_Case::Guarded_Case(const Image_Case& c) : case_(c) {
    // The contents depend on the order of the draws below: moving one gives other pixels for the
    // same seed, and a seed noted earlier would no longer rebuild the same case.
    Random_Case random(c.seed ^ 0xC0FFEE5EEDull);
    make_buffer(index8_buffer_, c.index8_buffer_bits, random);
    make_buffer(rgb32_buffer_, c.rgb32_buffer_bits, random);
    make_mask(random);
    make_source(index8_source_, 1, random);
    make_source(rgb32_source_, 4, random);
    const std::vector<std::uint8_t> palette = random.bytes(256);
    std::copy(palette.begin(), palette.end(), highlight_palette_);

    logger_ =
        std::make_unique<Recording_Renderer>(nullptr, VT_Int_XY{c.buffer_width, c.buffer_height}, VT_Color_System{1});
    // The recording renderer sits beneath the module's renderer, so calls that are forwarded end
    // up in its log.
    VT_Renderer_Data* below = logger_.get();
    renderer_ = new CTarnwick(&below);
    renderer_->magic_color = c.magic;
    std::copy(std::begin(highlight_palette_), std::end(highlight_palette_), renderer_->highlight_palette);
    renderer_->highlight_palette_ready = true;
    renderer_->window_width = c.mask_width;
    renderer_->window_height = c.mask_height;
    renderer_->current_option_set.as_opaque_option->set(VT_Option_Value(c.as_opaque));
    // One thread is the resting state; run_in_bands raises the count for a single run and sets it
    // back to 1.
    renderer_->band_threads = 1;

    // A hand-made mask over the guarded raster, at the head of the cache.
    contours_.assign(new VT_Contour_Data);
    // The mask is filed under the serial of the contours that masked_rendition_ carries, so a
    // masked draw finds this raster in the cache instead of one rasterized from the empty
    // contours. As the only entry it is both head and tail.
    auto* mask = new Frame_Buffer_Mask;
    mask->image = mask_.view;
    mask->contour_key = contours_->serial;
    auto* cache = new Mask_Cache_Data;
    cache->head = cache->tail = mask;
    cache->mask_count = 1;
    renderer_->mask_cache.assign(cache);
    masked_rendition_.clip_contours = VT_Contour_Set(contours_.get());
}

// The renderer goes first, in the body; the recording renderer beneath it is a member and is
// destroyed only afterwards.
Guarded_Case::~Guarded_Case() { delete renderer_; }

// Fills the rows with random bytes, so that a pixel wrongly written or wrongly left alone is
// likely to show. The snapshot taken at the end is both what run() restores and what the model
// draws over.
void Guarded_Case::make_buffer(Raster& raster, std::int32_t bits, Random_Case& random) {
    const auto row_length = static_cast<std::size_t>(case_.buffer_width) * static_cast<std::size_t>(bits / 8);
    raster.memory = std::make_unique<Guarded_Rows>(
        layout_of(case_.buffer_layout, static_cast<std::size_t>(case_.buffer_height), row_length));
    raster.view.assign(guarded_view(*raster.memory, case_.buffer_width, bits, case_.buffer_layout.negative_row_bytes));
    for (std::size_t j = 0; j < static_cast<std::size_t>(case_.buffer_height); ++j) {
        const std::vector<std::uint8_t> bytes = random.bytes(row_length);
        std::copy(bytes.begin(), bytes.end(), raster.memory->row(j));
    }
    raster.initial = raster.memory->snapshot();
}

void Guarded_Case::make_mask(Random_Case& random) {
    // Rounded up to whole bytes, one bit a pixel: a mask 9 pixels wide takes 2 bytes a row.
    const auto row_length = static_cast<std::size_t>((case_.mask_width + 7) / 8);
    const auto rows = static_cast<std::size_t>(case_.mask_height);
    mask_.memory = std::make_unique<Guarded_Rows>(layout_of(case_.mask_layout, rows, row_length));
    mask_.view.assign(guarded_view(*mask_.memory, case_.mask_width, 1, case_.mask_layout.negative_row_bytes));
    for (std::size_t j = 0; j < rows; ++j) {
        std::vector<std::uint8_t> bytes;
        switch (case_.mask_fill) {
        case Mask_Fill::random_bits: bytes = random.bytes(row_length); break;
        case Mask_Fill::all_set: bytes.assign(row_length, 0xFF); break;
        case Mask_Fill::all_clear: bytes.assign(row_length, 0x00); break;
        case Mask_Fill::runs: bytes = random.mask_bytes(row_length); break;
        }
        std::copy(bytes.begin(), bytes.end(), mask_.memory->row(j));
    }
    mask_.initial = mask_.memory->snapshot();
}

// Allocates only the pixels that may be read and aims the image pointer so that image coordinates
// still land on them. A loop that reads beyond its part then runs into the guards.
void Guarded_Case::make_source(Source& source, int pixel_bytes, Random_Case& random) {
    const std::int64_t width = case_.width();
    const std::int64_t height = case_.height();
    source.image.start = case_.start;
    source.image.end = case_.end;
    // The pixels the source holds: the whole rectangle, or the part inside
    // the colour buffer when the rectangle is too big to hold.
    std::int64_t k0 = 0, k1 = height, i0 = 0, i1 = width;
    if (!case_.coverable) {
        // Image row k lands on device row start.y - k. With start.y 20 and a buffer 10 high, rows
        // 11 to 20 are inside, on device rows 9 down to 0. Columns run the other way round: with
        // start.x -3, column 3 is the first inside. The 64-bit arithmetic keeps extreme start
        // points from overflowing.
        k0 = std::max<std::int64_t>(0, std::int64_t{case_.start.y} - (case_.buffer_height - 1));
        k1 = std::min<std::int64_t>(height, std::int64_t{case_.start.y} + 1);
        i0 = std::max<std::int64_t>(0, -std::int64_t{case_.start.x});
        i1 = std::min<std::int64_t>(width, case_.buffer_width - std::int64_t{case_.start.x});
    }
    // An empty rectangle, or one wholly outside the buffer, leaves source.memory null; the code
    // that uses it later checks for that.
    if (width <= 0 || height <= 0 || k1 <= k0 || i1 <= i0) {
        // Nothing may be read: any access faults.
        source.image.row_step = static_cast<std::int32_t>(between(random, -64, 64));
        source.image.pixels = Guarded_Rows::inaccessible();
        return;
    }
    // With a step of 0 all image rows share the same memory, so one row is enough.
    const bool zero = case_.source.zero_step;
    const std::size_t rows = zero ? 1 : static_cast<std::size_t>(k1 - k0);
    const auto row_length = static_cast<std::size_t>((i1 - i0) * pixel_bytes);
    source.memory = std::make_unique<Guarded_Rows>(
        Row_Layout{rows, row_length, case_.source.spacing, case_.source.padding, case_.source.guard});
    const std::int64_t stride = source.memory->stride();
    std::int64_t step = zero ? 0 : case_.source.negative_step ? -stride : stride;
    // With a single row held, the step need not match the stride, so the case may ask for an
    // unusual one. The address below allows for it.
    if (rows == 1 && case_.source.lone_row_step != 0) step = case_.source.lone_row_step;
    source.image.row_step = static_cast<std::int32_t>(step);
    // Image row k0 is the first row held: the lowest address with a
    // positive step, the highest with a negative one.
    const std::uint8_t* first = source.memory->row(case_.source.negative_step && !zero ? rows - 1 : 0);
    // Moves back from the first held pixel to where pixel (0, 0) would be. With k0 11, step -64,
    // i0 3 and 4-byte pixels the offset is -704 + 12 = -692, so the pointer is 692 bytes above
    // first, and row 11, column 3 comes out at first again. It is done on integers because the
    // result may lie outside the allocation, where pointer arithmetic is undefined.
    const auto address =
        reinterpret_cast<std::uintptr_t>(first) - static_cast<std::uintptr_t>(k0 * step + i0 * pixel_bytes);
    source.image.pixels = reinterpret_cast<const void*>(address);
    const auto n = static_cast<std::size_t>(i1 - i0);
    for (std::size_t j = 0; j < rows; ++j) {
        std::uint8_t* row = source.memory->row(j);
        if (pixel_bytes == 1) {
            const std::vector<std::uint8_t> pixels = index8_row(random, case_, n);
            std::copy(pixels.begin(), pixels.end(), row);
        } else {
            const std::vector<VT_RGB32> pixels = rgb32_row(random, case_, n);
            std::memcpy(row, pixels.data(), n * sizeof(VT_RGB32));
        }
    }
    source.initial = source.memory->snapshot();
}

// Writers touch only the part inside the colour buffer, which make_source provides even for an
// oversized rectangle. Forwarding deals with the whole image, so all of it must be held.
bool Guarded_Case::applies(Routine routine) const noexcept { return is_writer(routine) || case_.coverable; }

// Chosen by what the routine writes, not by the kind of its source pixels.
const Guarded_Case::Raster& Guarded_Case::buffer_for(Routine routine) const noexcept {
    return writes_rgb32(writer_rule(routine)) ? rgb32_buffer_ : index8_buffer_;
}

namespace {

// The case's image as the host passes it, and as raster/ takes it.
template <class Pixel> tarnwick::Host_Image<Pixel> host_image(const Image_Arguments& image) {
    return {image.start, image.end, image.row_step, static_cast<const Pixel*>(image.pixels)};
}

}  // namespace

// Draws by one of two routes. Through the renderer, the target is r.color_buffer and the mask
// comes from the cache by way of the rendition; directly, the request names the buffer, mask and
// pattern origin itself. run() sets r.color_buffer to the same view it passes here, so both routes
// draw into the same memory.
template <class Pixel> void Guarded_Case::write(Routine routine, const Image_Arguments& image, const VT_Image& buffer) {
    CTarnwick& r = *renderer_;
    if (case_.through_renderer) {
        r.write_image(routine.masked ? masked_rendition_ : plain_rendition_, host_image<Pixel>(image),
                      routine.highlighted);
        return;
    }
    tarnwick::Renderer_Bands bands(r);
    tarnwick::Write_Request<Pixel> request;
    request.image = host_image<Pixel>(image);
    request.buffer = &buffer;
    request.mask = routine.masked ? mask_.view.get() : nullptr;
    request.highlighted = routine.highlighted;
    request.pattern_origin = case_.pattern_origin;
    request.magic = r.magic_color;
    request.palette = r.highlight_palette;
    request.bands = &bands;
    tarnwick::write_image(request);
}

// Runs do not depend on one another: a writer starts from the initial buffer bytes and a forwarder
// from an empty log. Inputs are checked after each run as well, since a write into the source or
// mask would spoil the following ones.
Routine_Outcome Guarded_Case::run(Routine routine) {
    const Source& source = uses_rgb32(routine) ? rgb32_source_ : index8_source_;
    CTarnwick& r = *renderer_;

    Routine_Outcome outcome;
    if (is_writer(routine)) {
        // buffer_for is const because expected() uses it too. The object is not const here, so
        // casting that away is allowed.
        Raster& buffer = const_cast<Raster&>(buffer_for(routine));
        buffer.memory->restore(buffer.initial);
        r.color_buffer = buffer.view;
        if (uses_rgb32(routine)) {
            write<VT_RGB32>(routine, source.image, *buffer.view);
        } else {
            write<std::uint8_t>(routine, source.image, *buffer.view);
        }
        // The snapshot covers the bytes around the rows too, so a write beside a row is found by
        // the comparison.
        outcome.buffer = buffer.memory->snapshot();
        outcome.inputs_changed = inputs_changed(source);
        return outcome;
    }
    logger_->log.clear();
    // Gives the recorder the source's base address and the bounds of its mapping; the bounds are
    // null when nothing is held.
    logger_->set_source(source.image.pixels, source.memory ? source.memory->mapping_begin() : nullptr,
                        source.memory ? source.memory->mapping_end() : nullptr);
    if (uses_rgb32(routine)) {
        r.forward_image(plain_rendition_, host_image<VT_RGB32>(source.image), routine.highlighted);
    } else {
        r.forward_image(plain_rendition_, host_image<std::uint8_t>(source.image), routine.highlighted);
    }
    outcome.calls = std::move(logger_->log);
    logger_->log.clear();
    outcome.inputs_changed = inputs_changed(source);
    return outcome;
}

// Lends the renderer a worker pool for one run. The threshold of 0 lets even the small images of
// these cases be split into bands. Pool, thread count and threshold are put back afterwards, so
// that the next plain run() is on one thread again.
Routine_Outcome Guarded_Case::run_in_bands(Routine routine, Lent_Workers& workers) {
    CTarnwick& r = *renderer_;
    r.worker_pool = std::move(workers.pool);
    r.band_threads = workers.threads;
    r.band_threshold_bytes = 0;
    Routine_Outcome outcome = run(routine);
    workers.pool = std::move(r.worker_pool);
    r.band_threads = 1;
    r.band_threshold_bytes = tarnwick::Band_Threshold_Bytes;
    return outcome;
}

// Make these once and pass them to many banded_differences calls; the pools are handed back after
// each run and can be used again.
std::vector<Lent_Workers> lent_workers_for_bands() {
    std::vector<Lent_Workers> workers;
    for (const int threads : Band_Thread_Counts) workers.emplace_back(threads);
    return workers;
}

// Compares each thread count with the same expected outcome and collects a message for each that
// differs, so an empty result means agreement. The note is renewed before each run, so a fault
// also tells the thread count.
std::vector<std::string> banded_differences(Guarded_Case& guarded, Routine routine, const Routine_Outcome& expected,
                                            std::vector<Lent_Workers>& workers, std::uint64_t seed, const char* level) {
    std::vector<std::string> messages;
    for (Lent_Workers& lent : workers) {
        const std::string where = std::to_string(lent.threads) + " threads, " + level;
        note_running_case(seed, routine_name(routine), where.c_str());
        const std::string difference = guarded.difference(routine, expected, guarded.run_in_bands(routine, lent));
        if (!difference.empty())
            messages.push_back("case " + std::to_string(seed) + " (rerun with TARNWICK_SEED=" + std::to_string(seed) +
                               "), " + routine_name(routine) + " in bands on " + where + " loops: " + difference);
    }
    return messages;
}

// The model's answer for what run() does. It reads the same source and mask memory but writes only
// into the outcome's own copy of the buffer, so it can be called before or after a run.
Routine_Outcome Guarded_Case::expected(Routine routine) const {
    Routine_Outcome outcome;
    const Source& source = uses_rgb32(routine) ? rgb32_source_ : index8_source_;
    if (!is_writer(routine)) {
        model_forward(forward_rule(routine), source.image, case_.magic, highlight_palette_, case_.as_opaque,
                      outcome.calls);
        return outcome;
    }
    const Writer_Rule rule = writer_rule(routine);
    const Raster& buffer = buffer_for(routine);
    // The target rows set up below point into this copy, so it must not be resized or replaced
    // until the model has written.
    outcome.buffer = buffer.initial;
    Model_Target target;
    for (std::int32_t y = 0; y < buffer.view->height; ++y)
        target.rows.push_back(buffer.memory->in_snapshot(outcome.buffer, buffer.view->rows[y]));
    // How many pixels of the written size fit in a row, but never more than the view's width. An
    // 8-bit buffer 10 wide holds 10 * 8 / 32 = 2 pixels of 32 bits; a 32-bit one of that width
    // would hold 40 of 8 bits and is limited to 10.
    const std::int64_t pixel_bits = writes_rgb32(rule) ? 32 : 8;
    target.columns = std::min<std::int64_t>(
        buffer.view->width, std::int64_t{buffer.view->width} * buffer.view->bits_per_pixel / pixel_bits);
    Model_Mask mask;
    for (std::int32_t y = 0; y < mask_.view->height; ++y) mask.rows.push_back(mask_.view->rows[y]);
    mask.width = mask_.view->width;
    mask.height = mask_.view->height;
    Writer_Settings settings;
    settings.magic = case_.magic;
    settings.highlight_palette = highlight_palette_;
    // Through the renderer, as the handlers draw, the start point is the
    // pattern origin.
    settings.pattern_origin = case_.through_renderer ? case_.start : case_.pattern_origin;
    model_write(rule, source.image, settings, target, &mask);
    return outcome;
}

bool Guarded_Case::inputs_changed(const Source& source) const {
    return mask_.memory->first_difference(mask_.initial) ||
           (source.memory && source.memory->first_difference(source.initial));
}

// Turns an index into a snapshot back into a device row and byte. It searches the view's row
// pointers because rows may be spaced apart and may run either way through memory.
std::string Guarded_Case::locate(const Raster& raster, std::size_t index) const {
    const std::uint8_t* address = raster.memory->address_of(index);
    const std::size_t row_length = raster.memory->layout().row_length;
    for (std::int32_t y = 0; y < raster.view->height; ++y) {
        const std::uint8_t* row = raster.view->rows[y];
        if (address >= row && address < row + row_length)
            return "device row " + std::to_string(y) + ", byte " + std::to_string(address - row);
    }
    return "outside every row (canary)";
}

// Empty when the outcomes agree. Changed inputs are reported first, since the result then says
// little about the pixels; forwarders are judged by their calls, writers by their bytes.
std::string Guarded_Case::difference(Routine routine, const Routine_Outcome& expected,
                                     const Routine_Outcome& actual) const {
    if (actual.inputs_changed) return "the source image or the mask raster was written";
    if (!is_writer(routine)) return compare_logs(expected.calls, actual.calls);
    if (expected.buffer.size() == actual.buffer.size() &&
        same_bytes(expected.buffer.data(), actual.buffer.data(), expected.buffer.size()))
        return {};
    // Both snapshots are of the same raster and so equally long; the mismatch found above stops
    // the search before the end.
    std::size_t first = 0;
    while (expected.buffer[first] == actual.buffer[first]) ++first;
    const std::size_t differing = static_cast<std::size_t>(
        std::count_if(expected.buffer.begin(), expected.buffer.end(),
                      [&, i = std::size_t{0}](std::uint8_t e) mutable { return e != actual.buffer[i++]; }));
    std::string text = std::to_string(differing) + " bytes differ; first at " + locate(buffer_for(routine), first) +
                       ": expected " + std::to_string(expected.buffer[first]) + ", got " +
                       std::to_string(actual.buffer[first]);
    // In a 32-bit buffer, the whole pixel the byte belongs to.
    const Raster& buffer = buffer_for(routine);
    // A byte outside the rows matches none of them below, and the text then stays without a pixel.
    if (buffer.view->bits_per_pixel == 32) {
        const std::uint8_t* address = buffer.memory->address_of(first);
        for (std::int32_t y = 0; y < buffer.view->height; ++y) {
            const std::uint8_t* row = buffer.view->rows[y];
            if (address < row || address >= row + buffer.memory->layout().row_length) continue;
            // Steps back to the pixel's first byte, counted from the row's start because the row
            // itself may begin at any index of the snapshot. Byte 14 of a row is 2 into its pixel,
            // so the pixel starts at byte 12 and is pixel 3.
            const std::size_t pixel_start = first - static_cast<std::size_t>(address - row) % 4;
            std::uint32_t want = 0, got = 0;
            std::memcpy(&want, expected.buffer.data() + pixel_start, 4);
            std::memcpy(&got, actual.buffer.data() + pixel_start, 4);
            text += " (pixel " + std::to_string((address - row) / 4) + ": expected " + rgb32_text(want) + ", got " +
                    rgb32_text(got) + ")";
        }
    }
    return text;
}

}  // namespace tarnwick_test
