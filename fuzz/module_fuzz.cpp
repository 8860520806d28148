// Host-shaped input driving the loaded module: a bottom renderer with a
// colour buffer in guarded memory, a CTarnwick of tarnwick10.vxm on it, and a
// sequence of option changes, establishes and images (random rectangles,
// row steps, pixels, highlight modes and clips) read from the input. After
// every image the colour buffer (canary bytes included) and the calls that
// reached the bottom renderer must be exactly what a plain model of the
// rules gives, the source must be unchanged, and at the end every VT_Object
// must be freed. Any difference aborts, which the fuzzer reports.
//
// The input also plays a careless host: the renderer may be built from null
// or on a bottom renderer with empty image slots; "Palette", "Color Buffer"
// and "Mask Cache" (set, or inherited from below) may hold values of any
// kind and type, decoys whose bytes point at forged row tables among them,
// which must read as no palette, no buffer and no cache and never be
// written; and a second renderer of another window size may share the
// renderer's mask cache and draw masked images between its images.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/bottom_renderer.h"
#include "support/guard_pages.h"
#include "support/guarded_cases.h"
#include "support/recording_renderer.h"
#include "support/reference_model.h"
#include "support/winding_reference.h"
#include "vexa/loader.h"
#include "vexa/vexa.h"

namespace {

using namespace tarnwick_test;

constexpr std::int32_t Int32_Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32_Max = std::numeric_limits<std::int32_t>::max();
constexpr int Most_Steps = 48;
constexpr std::int64_t Most_Pixels = 1 << 18;

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "module_fuzz: %s\n", what.c_str());
    std::abort();
}

VX_Renderer_Function module_entry() {
    static const std::unique_ptr<VT_Module> module = [] {
        std::string error;
        std::unique_ptr<VT_Module> opened = VT_Module::open(TARNWICK_MODULE_PATH, error);
        if (!opened) finding("cannot open the module: " + error);
        return opened;
    }();
    return module->renderer_entry();
}

// The input as a stream of bytes; past its end every byte reads 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const noexcept { return at_ >= size_; }
    std::uint8_t byte() noexcept { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t word() noexcept { return byte() | std::uint32_t{byte()} << 8; }
    // low + (a value read from the input) modulo the range's size.
    std::int64_t between(std::int64_t low, std::int64_t high) noexcept {
        const auto span = static_cast<std::uint64_t>(high - low) + 1;
        const std::uint64_t value = word() | std::uint64_t{word()} << 16;
        return low + static_cast<std::int64_t>(value % span);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::int32_t magic_from(Input& in) {
    const std::int32_t choices[] = {245, 0, 255, 17, -1, 256, 256 + 245, Int32_Min, Int32_Max};
    const std::uint8_t b = in.byte();
    return b < 9 * 20 ? choices[b % 9] : static_cast<std::int32_t>(in.between(-300, 600));
}

// What the renderer has installed and holds, as the rules say establish
// leaves it.
enum class Handler { pass_through, to_next, to_buffer, standard };

// A clip mask as the model reads it: rows bottom first, bit x of a row in
// byte x / 8 from the most significant bit, set where a pixel is clipped.
struct Expected_Mask {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::vector<std::uint8_t>> rows;
};

// What the renderer is built on.
enum class Chain { on_bottom, from_null, index8_slot_empty, rgb32_slot_empty, both_slots_empty };

// Values of every kind and type a careless host may leave in an option.
enum class Decoy { empty, integer, boolean, untyped_pointer, palette, image, contours };

// Objects a wrong option value points at. Every 8-byte word of each points
// at `row_table`, whose entries point at `target`: read as an image, any of
// them has its rows in `target`. None of them may ever change.
class Decoys {
public:
    Decoys() {
        row_table.fill(target.data());
        const void* table = row_table.data();
        for (VT_Palette_Entry& entry : palette->entries) std::memcpy(&entry, &table, sizeof table);
        for (std::size_t i = 0; i + sizeof table <= untyped.size(); i += sizeof table)
            std::memcpy(&untyped[i], &table, sizeof table);
        for (std::size_t i = 0; i < target.size(); ++i) target[i] = static_cast<std::uint8_t>(i * 29);
        for (std::int32_t y = 0; y < image->height; ++y)
            for (std::int32_t x = 0; x < image->width; ++x) image->rows[y][x] = static_cast<std::uint8_t>(x + 7 * y);
        snapshot_ = contents();
    }
    Decoys(const Decoys&) = delete;
    Decoys& operator=(const Decoys&) = delete;

    // A value of the kind `choice` picks, never of the kind `right`.
    VT_Option_Value value(std::uint8_t choice, std::int32_t number, Decoy right,
                          const VT_Counted_Pointer<VT_Contour_Data>& contours) {
        Decoy kinds[7];
        int n = 0;
        for (const Decoy d : {Decoy::empty, Decoy::integer, Decoy::boolean, Decoy::untyped_pointer, Decoy::palette,
                              Decoy::image, Decoy::contours})
            if (d != right) kinds[n++] = d;
        switch (kinds[choice % n]) {
        case Decoy::empty: return VT_Option_Value();
        case Decoy::integer: return VT_Option_Value(number);
        case Decoy::boolean: return VT_Option_Value((number & 1) != 0);
        case Decoy::untyped_pointer: return VT_Option_Value(static_cast<void*>(untyped.data()));
        case Decoy::palette: return VT_Option_Value(palette.get());
        case Decoy::image: return VT_Option_Value(image.get());
        case Decoy::contours: return VT_Option_Value(contours.get());
        }
        return VT_Option_Value();
    }

    bool untouched() const { return contents() == snapshot_; }

private:
    std::vector<std::uint8_t> contents() const {
        std::vector<std::uint8_t> bytes(target);
        const auto* table = reinterpret_cast<const std::uint8_t*>(row_table.data());
        bytes.insert(bytes.end(), table, table + sizeof row_table);
        bytes.insert(bytes.end(), untyped.begin(), untyped.end());
        const auto* entries = reinterpret_cast<const std::uint8_t*>(palette->entries);
        bytes.insert(bytes.end(), entries, entries + sizeof palette->entries);
        for (std::int32_t y = 0; y < image->height; ++y)
            bytes.insert(bytes.end(), image->rows[y], image->rows[y] + image->width);
        return bytes;
    }

    std::vector<std::uint8_t> target = std::vector<std::uint8_t>(1024);
    std::array<std::uint8_t*, 64> row_table{};
    std::vector<std::uint8_t> untyped = std::vector<std::uint8_t>(64);
    VT_Counted_Pointer<VT_Palette_Data> palette{new VT_Palette_Data};
    VT_Shared_Image image{VT_Image::create(8, 4, 8)};
    std::vector<std::uint8_t> snapshot_;
};

// Sets the "Color Buffer" option in both tables of `renderer` to `value`.
void set_color_buffer_value(VT_Renderer_Data& renderer, const VT_Option_Value& value) {
    VT_Option option(u"Color Buffer", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
    renderer.options.add(option)->set(value);
    renderer.current_options.add(option)->set(value);
}

struct Model {
    Handler rgb32_slot = Handler::pass_through;
    Handler index8_slot = Handler::pass_through;
    std::int32_t magic = 245;
    bool cache = false;
    VT_Int_XY window{0, 0};
    std::uint8_t highlight_palette[256];
};

class Session {
public:
    explicit Session(Input& in) : in_(in) {
        system_ = VT_Color_System{in.byte() & 1};
        const bool other_depth = in.byte() % 8 == 0;
        bits_ = (system_.kind == 0) != other_depth ? 8 : 32;
        width_ = static_cast<std::int32_t>(in.between(1, 48));
        height_ = static_cast<std::int32_t>(in.between(1, 40));
        window_ = in.byte() % 4 == 0 ? VT_Int_XY{static_cast<std::int32_t>(in.between(1, 56)),
                                                 static_cast<std::int32_t>(in.between(1, 48))}
                                     : VT_Int_XY{width_, height_};
        const std::uint8_t layout = in.byte();
        buffer_rows_ = std::make_unique<Guarded_Rows>(
            Row_Layout{static_cast<std::size_t>(height_), static_cast<std::size_t>(width_ * bits_ / 8),
                       static_cast<Row_Spacing>(layout % 3), static_cast<std::size_t>(1 + (layout >> 2) % 9),
                       layout & 0x80 ? Guard_Side::before_first_byte : Guard_Side::after_last_byte});
        buffer_.assign(guarded_view(*buffer_rows_, width_, bits_, (layout & 0x40) != 0));
        Random_Case random(in.word());
        for (std::size_t j = 0; j < static_cast<std::size_t>(height_); ++j)
            for (std::int32_t b = 0; b < width_ * bits_ / 8; ++b)
                buffer_rows_->row(j)[b] = static_cast<std::uint8_t>(random.next());
        expected_ = buffer_rows_->snapshot();

        driver_.assign(new VT_Driver_Data);
        const std::uint8_t driver_setup = in.byte();
        const std::uint8_t palette_choice = in.byte();
        if (!(driver_setup & 1) && palette_choice % 2) {
            // Anything but a palette reads as none.
            VT_Option option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
            option.set(decoys_.value(palette_choice >> 1, static_cast<std::int32_t>(in.word()), Decoy::palette,
                                     VT_Counted_Pointer<VT_Contour_Data>()));
            driver_->options.add(option);
        }
        if (driver_setup & 1) {
            palette_.assign(new VT_Palette_Data);
            for (VT_Palette_Entry& entry : palette_->entries) {
                const auto value = static_cast<std::uint32_t>(random.next());
                entry.color = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
            }
            VT_Option option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
            option.set(VT_Option_Value(palette_.get()));
            driver_->options.add(option);
        }
        if (driver_setup & 2)
            driver_->options.add(
                VT_Option(u"Color System", VT_Option_Enum::Renderer, std::int32_t{(driver_setup >> 2) & 1}));

        for (int c = 0; c < 3; ++c) {
            VT_Counted_Pointer<VT_Contour_Data> data(new VT_Contour_Data);
            const int contours = 1 + in.byte() % 2;
            for (int n = 0; n < contours; ++n) {
                std::vector<VT_Contour_Point> contour;
                const int points = 3 + in.byte() % 3;
                for (int p = 0; p < points; ++p)
                    contour.push_back({static_cast<double>(in.between(-80, 640)) / 10.0,
                                       static_cast<double>(in.between(-80, 560)) / 10.0});
                data->contours.push_back(std::move(contour));
            }
            contours_.push_back(data);
        }

        bottom_ = std::make_unique<Recording_Renderer>(driver_.get(), window_, system_);
        const std::uint8_t chain = in.byte();
        chain_ = chain % 8 < 4 ? static_cast<Chain>(chain % 8 + 1) : Chain::on_bottom;
        if (chain_ == Chain::index8_slot_empty || chain_ == Chain::both_slots_empty)
            bottom_->actions[VT_Action::Draw_DCI_Index8_Image] = Action_Slot{bottom_.get(), nullptr, 0, 0};
        if (chain_ == Chain::rgb32_slot_empty || chain_ == Chain::both_slots_empty)
            bottom_->actions[VT_Action::Draw_DCI_RGB32_Image] = Action_Slot{bottom_.get(), nullptr, 0, 0};
        if (chain & 0x10) {
            // Another party's chain-scope "Mask Cache", which the renderer
            // built on top inherits.
            VT_Option other(u"Mask Cache", VT_Option_Enum::Chain, std::int32_t{0});
            other.set(hostile_value(Decoy::empty));
            bottom_->options.add(other);
            bottom_->current_options.add(other);
        }
        VT_Renderer_Data* from = chain_ == Chain::from_null ? nullptr : bottom_.get();
        renderer_.reset(module_entry()(&from));
        if (!renderer_) finding("VX_Renderer made no renderer");
        if (module_entry()(nullptr)) finding("VX_Renderer(nullptr) made a renderer");
    }

    void run() {
        for (int step = 0; step < Most_Steps && !in_.done(); ++step) {
            switch (in_.byte() % 8) {
            case 0: establish(); break;
            case 1: set_bool(u"As Opaque", in_.byte() & 1); break;
            case 2: set_zolt(); break;
            case 3:
                if (in_.byte() % 4 == 0) {
                    draw_beside(step);
                    break;
                }
                [[fallthrough]];
            default: draw(step); break;
            }
        }
        if (!decoys_.untouched()) finding("a decoy an option pointed at was written");
    }

private:
    // The nearest palette index to each entry's complement; every index
    // itself without a palette. Worked out on first use, as it is costly.
    const std::uint8_t* highlight_palette() {
        if (highlight_palette_ready_) return model_.highlight_palette;
        highlight_palette_ready_ = true;
        for (int v = 0; v < 256; ++v) {
            model_.highlight_palette[v] = static_cast<std::uint8_t>(v);
            if (!palette_) continue;
            const VT_RGB32 c = palette_->entries[v].color;
            std::int64_t best = -1;
            for (int i = 0; i < 256; ++i) {
                const VT_RGB32 e = palette_->entries[i].color;
                const std::int64_t d0 = e.r - (255 - c.r), d1 = e.g - (255 - c.g), d2 = e.b - (255 - c.b);
                const std::int64_t d = d0 * d0 + d1 * d1 + d2 * d2;
                if (best < 0 || d < best) {
                    best = d;
                    model_.highlight_palette[v] = static_cast<std::uint8_t>(i);
                }
            }
        }
        return model_.highlight_palette;
    }

    void set_option(std::u16string_view name, const VT_Option_Value& value) {
        if (VT_Option* option = renderer_->options.find(name)) option->set(value);
        renderer_->optimize_current_options();
    }
    void set_bool(std::u16string_view name, bool on) {
        set_option(name, VT_Option_Value(on));
        if (name == u"As Opaque") as_opaque_ = on;
    }
    void set_zolt() {
        const bool on = in_.byte() & 1;
        VT_Option* option = renderer_->options.add(VT_Option(u"ZOLT Magic color", VT_Option_Enum::Renderer, on));
        option->set(VT_Option_Value(on));
        zolt_ = on;
    }

    // A value of any kind except `right`, from the input.
    VT_Option_Value hostile_value(Decoy right) {
        const std::uint8_t choice = in_.byte();
        return decoys_.value(choice, static_cast<std::int32_t>(in_.word()), right, contours_.front());
    }

    void establish() {
        const std::int32_t magic = magic_from(in_);
        set_option(u"Magic Color", VT_Option_Value(magic));
        const std::uint8_t mask = in_.byte();
        const bool use_mask = mask & 1;
        set_bool(u"Use Mask", use_mask);
        // No value of another type is a cache to adopt: one is made instead.
        if (mask & 6) set_option(u"Mask Cache", hostile_value(Decoy::empty));
        const std::uint8_t output = in_.byte();
        // 0: the buffer, 1: a null value, 2: as before, 3: a value that is
        // no image, so no buffer.
        const int publish = output % 4;
        if (publish == 0) publish_color_buffer(*bottom_, buffer_.get());
        if (publish == 1) publish_color_buffer(*bottom_, nullptr);
        if (publish == 3) set_color_buffer_value(*bottom_, hostile_value(Decoy::image));
        if (publish != 2) published_ = publish == 0;
        if (output & 0x08) {
            system_ = VT_Color_System{(output >> 4) & 1};
            window_ = {static_cast<std::int32_t>(in_.between(1, 56)), static_cast<std::int32_t>(in_.between(1, 48))};
            set_up_bottom_renderer(*bottom_, driver_.get(), window_, system_);
        }
        renderer_->establish_all();

        // The rules of establish, on the model.
        if (system_.kind != 0) {
            model_.index8_slot = Handler::to_next;
            model_.rgb32_slot = published_ ? Handler::to_buffer : Handler::to_next;
        } else {
            model_.magic = magic;
            if (magic < 0 || magic > 255) return;  // stops: slots, window and cache stay
            model_.rgb32_slot = Handler::standard;
            model_.index8_slot = published_ ? Handler::to_buffer : Handler::to_next;
        }
        model_.window = window_;
        model_.cache = use_mask;
    }

    // The clip mask of contour set c for the model's window: the winding
    // rule at pixel centres, not the host's rasteriser that the module's
    // cache calls. Only a centre so near an edge that rounding decides its
    // side takes the host's bit, which is the host's to choose.
    const Expected_Mask& mask_for(int c) {
        const auto key = std::make_pair(c, std::make_pair(model_.window.x, model_.window.y));
        auto found = masks_.find(key);
        if (found == masks_.end()) {
            const VT_Contour_Data& data = *contours_[static_cast<std::size_t>(c)];
            Frame_Buffer_Mask host;
            host.establish_configuration(model_.window.x, model_.window.y, 0, 0);
            host.clear_and_rasterize_mask(VT_Contour_Set(contours_[static_cast<std::size_t>(c)].get()));
            Expected_Mask mask;
            mask.width = model_.window.x;
            mask.height = model_.window.y;
            const std::size_t row_bytes = static_cast<std::size_t>(mask.width + 7) / 8;
            for (std::int32_t y = 0; y < mask.height; ++y) {
                std::vector<std::uint8_t> row(row_bytes, 0);
                for (std::int32_t x = 0; x < mask.width; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
                    const bool clipped = near_an_edge(data, px, py, 1e-9)
                                             ? host.image && (host.image->rows[y][x >> 3] & bit) != 0
                                             : winding_number(data, px, py) == 0;
                    if (clipped) row[static_cast<std::size_t>(x >> 3)] |= bit;
                }
                mask.rows.push_back(std::move(row));
            }
            found = masks_.emplace(key, std::move(mask)).first;
        }
        return found->second;
    }

    void draw(int step) {
        const bool rgb32 = in_.byte() & 1;
        const int pixel_bytes = rgb32 ? 4 : 1;
        VT_Rendition rendition;
        const std::uint8_t attributes = in_.byte();
        if (attributes & 1) rendition.highlight_mode = attributes & 2 ? 0 : Int32_Min;
        const int contour_set = (attributes >> 2) % 4;  // 3: none
        if (contour_set < 3)
            rendition.clip_contours = VT_Contour_Set(contours_[static_cast<std::size_t>(contour_set)].get());

        // The rectangle: ordinary, near the 32-bit limits, empty by nearly
        // 2^32, or rows wider than the highlighted forwarders' scratch row.
        VT_DCI_Point start{}, end{};
        std::int64_t w = 0, h = 0;
        switch (in_.byte() % 8) {
        case 0:
            start = {in_.byte() & 1 ? Int32_Max - static_cast<std::int32_t>(in_.between(0, 40)) : Int32_Min,
                     in_.byte() & 1 ? Int32_Max : Int32_Min + static_cast<std::int32_t>(in_.between(0, 40))};
            w = in_.between(1, 40);
            h = in_.between(1, 40);
            w = std::min<std::int64_t>(w, std::int64_t{Int32_Max} - start.x + 1);
            h = std::min<std::int64_t>(h, std::int64_t{start.y} - Int32_Min + 1);
            break;
        case 1:
            start = {static_cast<std::int32_t>(in_.between(Int32_Max - 8, Int32_Max)),
                     static_cast<std::int32_t>(in_.between(Int32_Min, Int32_Min + 8))};
            w = std::int64_t{Int32_Min} - start.x + 1;
            h = std::int64_t{start.y} - Int32_Max + 1;
            break;
        case 2:
            start = {static_cast<std::int32_t>(in_.between(-2 * width_, 2 * width_)),
                     static_cast<std::int32_t>(in_.between(-2, height_ + 2))};
            w = in_.between(2040, 4200);
            h = in_.between(1, 3);
            break;
        default:
            start = {static_cast<std::int32_t>(in_.between(-2 * width_, 2 * width_)),
                     static_cast<std::int32_t>(in_.between(-2 * height_, 2 * height_))};
            w = in_.between(-2, 3 * width_);
            h = in_.between(-2, 3 * height_);
        }
        if (w > 0 && h > 0 && w * h > Most_Pixels) h = Most_Pixels / w;
        end = {static_cast<std::int32_t>(start.x + w - 1), static_cast<std::int32_t>(start.y - h + 1)};

        // The source, in guarded memory of its own.
        const std::uint8_t layout = in_.byte();
        const bool zero_step = layout % 16 == 15;
        const bool negative = (layout & 0x30) == 0x30;
        std::unique_ptr<Guarded_Rows> source;
        Image_Arguments image{start, end, static_cast<std::int32_t>(in_.between(-64, 64)),
                              Guarded_Rows::inaccessible()};
        if (w > 0 && h > 0) {
            const std::size_t rows = zero_step ? 1 : static_cast<std::size_t>(h);
            source = std::make_unique<Guarded_Rows>(
                Row_Layout{rows, static_cast<std::size_t>(w * pixel_bytes), static_cast<Row_Spacing>(layout % 3),
                           static_cast<std::size_t>(1 + (layout >> 6)),
                           layout & 0x08 ? Guard_Side::before_first_byte : Guard_Side::after_last_byte});
            image.row_step = zero_step ? 0 : static_cast<std::int32_t>(negative ? -source->stride() : source->stride());
            image.pixels = source->row(negative && !zero_step ? rows - 1 : 0);
            Random_Case random(in_.word() + static_cast<std::uint64_t>(step));
            const bool from_input = in_.byte() % 4 == 0;
            const auto n = static_cast<std::size_t>(w);
            for (std::size_t j = 0; j < rows; ++j) {
                std::uint8_t* row = source->row(j);
                if (from_input) {
                    for (std::size_t b = 0; b < n * static_cast<std::size_t>(pixel_bytes); ++b) row[b] = in_.byte();
                } else if (rgb32) {
                    const std::vector<VT_RGB32> pixels = random.rgb32_row(n);
                    std::memcpy(row, pixels.data(), n * sizeof(VT_RGB32));
                } else {
                    const std::vector<std::uint8_t> pixels = random.index_row(n, model_.magic);
                    std::memcpy(row, pixels.data(), n);
                }
            }
        }
        const std::vector<std::uint8_t> source_before = source ? source->snapshot() : std::vector<std::uint8_t>{};
        const std::int32_t count = static_cast<std::int32_t>(in_.between(-2, 300));
        const VT_Packing packing{{in_.byte(), in_.byte(), in_.byte(), in_.byte()}};

        bottom_->log.clear();
        bottom_->set_source(image.pixels, source ? source->mapping_begin() : nullptr,
                            source ? source->mapping_end() : nullptr);
        // A renderer built from null has empty slots until it is established.
        const Action_Slot& drawn_slot =
            renderer_->actions[rgb32 ? VT_Action::Draw_DCI_RGB32_Image : VT_Action::Draw_DCI_Index8_Image];
        if (drawn_slot.function && rgb32) {
            const Action_Slot& slot = drawn_slot;
            vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(
                slot.renderer, &rendition, &start, &end, image.row_step, static_cast<const VT_RGB32*>(image.pixels),
                count, &packing);
        } else if (drawn_slot.function) {
            const Action_Slot& slot = drawn_slot;
            vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end,
                                                                     image.row_step,
                                                                     static_cast<const std::uint8_t*>(image.pixels));
        }

        Call_Log expected_log;
        // From null the renderer has nothing below it: no buffer, no calls.
        if (chain_ != Chain::from_null && drawn_slot.function)
            model_draw(rgb32, rendition, image, count, packing, contour_set, expected_log);
        // An image for an empty slot below goes nowhere.
        if (!bottom_->actions[rgb32 ? VT_Action::Draw_DCI_RGB32_Image : VT_Action::Draw_DCI_Index8_Image].function)
            expected_log.clear();
        const std::string calls = compare_logs(expected_log, bottom_->log);
        if (!calls.empty()) finding("step " + std::to_string(step) + ": calls on the bottom renderer: " + calls);
        if (const std::uint8_t* wrong = buffer_rows_->first_difference(expected_)) {
            std::string where = "outside every row";
            for (std::int32_t y = 0; y < height_; ++y) {
                const std::uint8_t* row = buffer_->rows[y];
                if (wrong >= row && wrong < row + width_ * bits_ / 8)
                    where = "row " + std::to_string(y) + " byte " + std::to_string(wrong - row);
            }
            finding("step " + std::to_string(step) + ": colour buffer differs at " + where);
        }
        if (source && source->first_difference(source_before))
            finding("step " + std::to_string(step) + ": the source was written");
    }

    // A second renderer, of its own window size, on a bottom renderer of its
    // own with a 32-bit colour buffer, sharing the renderer's "Mask Cache";
    // it draws one masked RGB32 image. Its establish empties the shared
    // cache, and the masks it builds there are of its size, which the
    // renderer's next masked image must not take for its own.
    void draw_beside(int step) {
        if (!beside_) {
            const VT_Int_XY window{static_cast<std::int32_t>(in_.between(1, 64)),
                                   static_cast<std::int32_t>(in_.between(1, 64))};
            beside_bottom_ = std::make_unique<Recording_Renderer>(driver_.get(), window, VT_Color_System{1});
            beside_buffer_.assign(VT_Image::create(window.x, window.y, 32));
            if (!beside_buffer_) finding("no buffer for the second renderer");
            publish_color_buffer(*beside_bottom_, beside_buffer_.get());
            VT_Renderer_Data* from = beside_bottom_.get();
            beside_.reset(module_entry()(&from));
            if (!beside_) finding("VX_Renderer made no second renderer");
            beside_->options.find(u"Use Mask")->set(VT_Option_Value(true));
        }
        // The renderer's cache as it stands now (or none it could adopt).
        beside_->options.find(u"Mask Cache")->set(renderer_->options.find(u"Mask Cache")->value());
        beside_->optimize_current_options();
        beside_->establish_all();
        const VT_Image& buffer = *beside_buffer_;
        const std::int64_t w = in_.between(1, 2 * buffer.width), h = in_.between(1, 2 * buffer.height);
        const VT_DCI_Point start{static_cast<std::int32_t>(in_.between(-buffer.width, buffer.width)),
                                 static_cast<std::int32_t>(in_.between(0, 2 * buffer.height))};
        const VT_DCI_Point end{static_cast<std::int32_t>(start.x + w - 1), static_cast<std::int32_t>(start.y - h + 1)};
        Random_Case random(in_.word() + static_cast<std::uint64_t>(step));
        const std::vector<VT_RGB32> pixels = random.rgb32_row(static_cast<std::size_t>(w * h));
        VT_Rendition rendition;
        rendition.clip_contours = VT_Contour_Set(contours_[in_.byte() % contours_.size()].get());
        const VT_Packing packing{{0, 1, 2, 3}};
        const Action_Slot& slot = beside_->actions[VT_Action::Draw_DCI_RGB32_Image];
        vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(
            slot.renderer, &rendition, &start, &end, static_cast<std::int32_t>(4 * w), pixels.data(), 0, &packing);
    }

    void model_draw(bool rgb32, const VT_Rendition& rendition, const Image_Arguments& image, std::int32_t count,
                    const VT_Packing& packing, int contour_set, Call_Log& log) {
        const Handler handler = rgb32 ? model_.rgb32_slot : model_.index8_slot;
        const bool highlighted = rendition.highlight_mode != 64;
        const int slot = rgb32 ? 97 : 101;
        switch (handler) {
        case Handler::pass_through:
        case Handler::standard: model_pass_on(slot, image, count, &packing, log); return;
        case Handler::to_next:
            if (rgb32) {
                model_forward({Pixel_Kind::rgb32, highlighted}, image, model_.magic, nullptr, as_opaque_, log);
            } else if (highlighted) {
                model_forward({Pixel_Kind::index8, true}, image, model_.magic, highlight_palette(), false, log);
            } else if (!zolt_ || *zolt_) {
                model_forward({Pixel_Kind::index8, false}, image, model_.magic, nullptr, false, log);
            } else {
                model_pass_on(101, image, 0, nullptr, log);
            }
            return;
        case Handler::to_buffer: break;
        }
        const bool masked = model_.cache && contour_set < 3;
        const Writer_Rule rule{rgb32 ? Pixel_Kind::rgb32 : Pixel_Kind::index8, masked, highlighted};
        Model_Target target;
        for (std::int32_t y = 0; y < height_; ++y)
            target.rows.push_back(buffer_rows_->in_snapshot(expected_, buffer_->rows[y]));
        target.columns = std::min<std::int64_t>(width_, std::int64_t{width_} * bits_ / (rgb32 ? 32 : 8));
        Model_Mask mask;
        if (masked) {
            const Expected_Mask& m = mask_for(contour_set);
            for (const std::vector<std::uint8_t>& row : m.rows) mask.rows.push_back(row.data());
            mask.width = m.width;
            mask.height = m.height;
        }
        Writer_Settings settings;
        settings.magic = model_.magic;
        if (!rgb32 && highlighted) settings.highlight_palette = highlight_palette();
        settings.pattern_origin = image.start;
        model_write(rule, image, settings, target, &mask);
    }

    Input& in_;
    VT_Color_System system_{0};
    std::int32_t bits_ = 8;
    std::int32_t width_ = 1;
    std::int32_t height_ = 1;
    VT_Int_XY window_{1, 1};
    bool published_ = false;
    bool as_opaque_ = false;
    bool highlight_palette_ready_ = false;
    std::optional<bool> zolt_;
    std::unique_ptr<Guarded_Rows> buffer_rows_;
    VT_Shared_Image buffer_;
    std::vector<std::uint8_t> expected_;
    VT_Counted_Pointer<VT_Driver_Data> driver_;
    VT_Counted_Pointer<VT_Palette_Data> palette_;
    std::vector<VT_Counted_Pointer<VT_Contour_Data>> contours_;
    std::map<std::pair<int, std::pair<std::int32_t, std::int32_t>>, Expected_Mask> masks_;
    Model model_;
    Chain chain_ = Chain::on_bottom;
    Decoys decoys_;
    // Destroyed first: the renderers, then the renderers below them.
    std::unique_ptr<Recording_Renderer> bottom_;
    std::unique_ptr<VT_Renderer_Data> renderer_;
    VT_Shared_Image beside_buffer_;
    std::unique_ptr<Recording_Renderer> beside_bottom_;
    std::unique_ptr<VT_Renderer_Data> beside_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    module_entry();  // opened once, before counting
    const VT_Allocation_Statistics before = VX_Allocation_Statistics();
    {
        Input in(data, size);
        Session session(in);
        session.run();
    }
    const VT_Allocation_Statistics after = VX_Allocation_Statistics();
    if (after.allocations - before.allocations != after.frees - before.frees)
        finding(std::to_string((after.allocations - before.allocations) - (after.frees - before.frees)) +
                " VT_Objects left allocated");
    return 0;
}
