/*
 * Packs image draw calls into one array of 32-bit words, unpacks them and describes where two logs
 * differ. begin_call() writes a fixed header and the caller appends the pixels through pixel();
 * calls() walks the same array, using the rows and width in each header to find the next one.
 * Renderer, rendition and address go into a parallel list, one entry per call, so comparing the
 * words ignores them. compare_logs() decodes the calls only when the words differ.
 */
#include "support/call_log.h"

#include <algorithm>
#include <sstream>

#include "support/pixel_text.h"

namespace tarnwick_test {
namespace {

// The words begin_call() writes before a call's pixels. calls() reads them back by index, so the
// two must change together.
constexpr std::size_t Header_Words = 13;

// Keeps the low 32 bits, so negative values survive: -3 is stored as 0xFFFFFFFD and cast back to
// -3 in calls().
std::uint32_t word(std::int64_t value) { return static_cast<std::uint32_t>(value); }

// Looks at the fields held in the words, as Call_Log's equality does. Count and packing are
// compared for Index8 calls too, so both logs must fill them alike.
bool same_call(const Received_Call& a, const Received_Call& b) {
    return a.slot == b.slot && a.start.x == b.start.x && a.start.y == b.start.y && a.end.x == b.end.x &&
           a.end.y == b.end.y && a.row_step == b.row_step && a.from_source == b.from_source &&
           a.source_offset == b.source_offset && a.count == b.count && a.packing == b.packing && a.rows == b.rows &&
           a.width == b.width && a.pixels == b.pixels;
}

}  // namespace

void Call_Log::begin_call(const Received_Call& c) {
    // The offset takes two words, low half first: -4 splits into 0xFFFFFFFC and 0xFFFFFFFF, which
    // calls() joins to -4 again.
    const auto offset = static_cast<std::uint64_t>(c.source_offset);
    const std::uint32_t header[Header_Words] = {static_cast<std::uint32_t>(c.slot),
                                                word(c.start.x),
                                                word(c.start.y),
                                                word(c.end.x),
                                                word(c.end.y),
                                                word(c.row_step),
                                                c.from_source ? 1u : 0u,
                                                word(static_cast<std::int64_t>(offset & 0xFFFFFFFFu)),
                                                word(static_cast<std::int64_t>(offset >> 32)),
                                                word(c.count),
                                                c.packing,
                                                c.rows,
                                                c.width};
    words_.insert(words_.end(), header, header + Header_Words);
    places_.push_back({c.renderer, c.rendition, c.address});
}

std::vector<Received_Call> Call_Log::calls() const {
    std::vector<Received_Call> calls;
    // Stops before a header that is cut short and before places_ would be indexed past its end.
    for (std::size_t at = 0; at + Header_Words <= words_.size() && calls.size() < places_.size();) {
        const std::uint32_t* h = words_.data() + at;
        Received_Call c;
        c.slot = static_cast<int>(h[0]);
        c.start = {static_cast<std::int32_t>(h[1]), static_cast<std::int32_t>(h[2])};
        c.end = {static_cast<std::int32_t>(h[3]), static_cast<std::int32_t>(h[4])};
        c.row_step = static_cast<std::int32_t>(h[5]);
        c.from_source = h[6] != 0;
        c.source_offset = static_cast<std::int64_t>(std::uint64_t{h[7]} | std::uint64_t{h[8]} << 32);
        c.count = static_cast<std::int32_t>(h[9]);
        c.packing = h[10];
        c.rows = h[11];
        c.width = h[12];
        at += Header_Words;
        // A last call with too few pixels yields those present. In an earlier call the next header
        // would be taken for pixels, so exactly rows x width values must follow each begin_call().
        const std::size_t n = std::min<std::size_t>(std::size_t{c.rows} * c.width, words_.size() - at);
        c.pixels.assign(words_.begin() + static_cast<std::ptrdiff_t>(at),
                        words_.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        const Place& place = places_[calls.size()];
        c.renderer = place.renderer;
        c.rendition = place.rendition;
        c.address = place.address;
        calls.push_back(std::move(c));
    }
    return calls;
}

std::string describe(const Received_Call& call) {
    std::ostringstream out;
    out << (call.slot == RGB32    ? "RGB32"
            : call.slot == Index8 ? "Index8"
                                  : "slot ")
        << " start (" << call.start.x << ", " << call.start.y << ") end (" << call.end.x << ", " << call.end.y
        << ") row step " << call.row_step;
    if (call.from_source) {
        out << ", pixels at source + " << call.source_offset;
    } else {
        out << ", pixels outside the source";
    }
    if (call.slot == RGB32) {
        out << ", count " << call.count << ", packing";
        // Lowest byte first: 0x02010003 prints as 3,0,1,2.
        for (int k = 0; k < 4; ++k) out << (k ? "," : " ") << ((call.packing >> (8 * k)) & 0xFFu);
    }
    const int pixel_bytes = call.slot == RGB32 ? 4 : 1;
    out << ", " << call.rows << " x " << call.width << " pixels:";
    for (std::size_t i = 0; i < call.pixels.size() && i < 24; ++i)
        out << " " << pixel_text(call.pixels[i], pixel_bytes);
    if (call.pixels.size() > 24) out << " ...";
    return out.str();
}

std::string compare_logs(const Call_Log& expected_log, const Call_Log& actual_log) {
    if (expected_log == actual_log) return {};
    const std::vector<Received_Call> expected = expected_log.calls();
    const std::vector<Received_Call> actual = actual_log.calls();
    const std::size_t n = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!same_call(expected[i], actual[i]))
            return "call " + std::to_string(i) + ": expected " + describe(expected[i]) + "\n  got " +
                   describe(actual[i]);
    }
    // The calls both logs have are the same here, so the first missing or extra one is at index n,
    // the shorter length.
    std::string text = std::to_string(expected.size()) + " calls expected, " + std::to_string(actual.size()) + " made";
    if (n < expected.size()) text += "; first missing: " + describe(expected[n]);
    if (n < actual.size()) text += "; first extra: " + describe(actual[n]);
    return text;
}

}  // namespace tarnwick_test
