#include <atomic>
#include <cstring>

#include "vexa/option.h"

VT_Option_Value_Data::VT_Option_Value_Data() noexcept : bytes{}, kind(VT_Option_Kind::Empty) {}

VT_Option_Value_Data::~VT_Option_Value_Data() = default;

VT_Counted* VT_Option_Value_Data::clone() const {
    auto* copy = new VT_Option_Value_Data;
    if (copy) {
        std::memcpy(copy->bytes, bytes, sizeof bytes);
        copy->kind = kind;
        copy->held = held;
    }
    return copy;
}

namespace {

// The value every refused value holds, once the first is refused.
std::atomic<const VT_Option_Value_Data*> refused_instance{nullptr};

// One empty value for the process, made at the first refusal (so that a
// process that is never refused storage makes no object for it). It is
// never destroyed, so handles may still hold it while static objects are
// destroyed, and never deleted, since it keeps a reference of its own.
VT_Option_Value_Data* refused_value() noexcept {
    alignas(VT_Option_Value_Data) static unsigned char storage[sizeof(VT_Option_Value_Data)];
    static VT_Option_Value_Data* const value = [] {
        auto* made = new (storage) VT_Option_Value_Data;
        made->retain();
        refused_instance.store(made, std::memory_order_release);
        return made;
    }();
    return value;
}

// A value that cannot be allocated is the refused value.
template <class T> VT_Counted_Pointer<VT_Option_Value_Data> make_value(VT_Option_Kind kind, const T& value) noexcept {
    static_assert(sizeof(T) <= 8);
    VT_Counted_Pointer<VT_Option_Value_Data> data(new VT_Option_Value_Data);
    if (!data) return VT_Counted_Pointer<VT_Option_Value_Data>(refused_value());
    std::memcpy(data->bytes, &value, sizeof(T));
    data->kind = kind;
    return data;
}

}  // namespace

VT_Option_Value::VT_Option_Value(std::int32_t value) noexcept : data_(make_value(VT_Option_Kind::Int, value)) {}

VT_Option_Value::VT_Option_Value(bool value) noexcept
    : data_(make_value(VT_Option_Kind::Bool, static_cast<unsigned char>(value ? 1 : 0))) {}

VT_Option_Value::VT_Option_Value(void* pointer) noexcept : data_(make_value(VT_Option_Kind::Pointer, pointer)) {}

VT_Option_Value::VT_Option_Value(void* pointer, const VT_Counted* held) noexcept
    : data_(make_value(VT_Option_Kind::Pointer, pointer)) {
    if (!refused()) data_->held.assign(held);
}

bool VT_Option_Value::refused() const noexcept {
    return data_ && data_.get() == refused_instance.load(std::memory_order_acquire);
}

VT_Option_Kind VT_Option_Value::kind() const noexcept { return data_ ? data_->kind : VT_Option_Kind::Empty; }

std::int32_t VT_Option_Value::as_int() const noexcept {
    std::int32_t value = 0;
    if (data_) std::memcpy(&value, data_->bytes, sizeof value);
    return value;
}

bool VT_Option_Value::as_bool() const noexcept { return data_ && data_->bytes[0] != 0; }

void* VT_Option_Value::as_pointer() const noexcept {
    void* pointer = nullptr;
    if (data_ && data_->kind == VT_Option_Kind::Pointer) std::memcpy(&pointer, data_->bytes, sizeof pointer);
    return pointer;
}

VT_Option::VT_Option(const VT_String& name, VT_Option_Enum::Scope scope, std::int32_t default_value)
    : name_(name), scope_(scope), kind_(VT_Option_Kind::Int), value_(default_value) {}

VT_Option::VT_Option(const VT_String& name, VT_Option_Enum::Scope scope, bool default_value)
    : name_(name), scope_(scope), kind_(VT_Option_Kind::Bool), value_(default_value) {}

VT_Option::VT_Option(const VT_String& name, VT_Option_Enum::Scope scope, void* default_value)
    : name_(name), scope_(scope), kind_(VT_Option_Kind::Pointer), value_(default_value) {}

VT_Option* VT_Option_Table::add(const VT_Option& option) {
    if (VT_Option* existing = find(option.name())) return existing;
    options_.push_back(option);
    return &options_.back();
}

VT_Option* VT_Option_Table::find(std::u16string_view name) const noexcept {
    for (const VT_Option& option : options_) {
        if (option.name().text() == name) return const_cast<VT_Option*>(&option);
    }
    return nullptr;
}
