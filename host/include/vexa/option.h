#pragma once

#include <concepts>
#include <cstdint>
#include <deque>
#include <typeinfo>

#include "vexa/export.h"
#include "vexa/object.h"
#include "vexa/string.h"

struct VT_Option_Enum {
    // Scope 0 options belong to one renderer. Scope 1 options are also
    // copied into every renderer built from that renderer's data.
    enum Scope : std::int32_t { Renderer = 0, Chain = 1 };
};

enum class VT_Option_Kind : std::int32_t { Empty, Int, Bool, Pointer };

// The stored value behind a VT_Option_Value handle. Its first bytes hold the
// value itself: a 32-bit integer, a bool byte or a pointer.
class VEXA_API VT_Option_Value_Data final : public VT_Counted {
public:
    VT_Option_Value_Data() noexcept;
    ~VT_Option_Value_Data() override;
    VT_Counted* clone() const override;

    alignas(8) unsigned char bytes[8];
    VT_Option_Kind kind;
    // A value made from a pointer to a counted object holds a reference on
    // it, so the pointer stays valid as long as the value does.
    VT_Counted_Pointer<const VT_Counted> held;
};

// A counted handle on an option's value. An empty handle, or one whose value
// could not be stored for lack of memory (a refused value), reads as 0, false
// and null.
//
// A value read as a pointer is null unless it was made from one: an integer
// or a boolean never reads as the bits of a pointer. Code that dereferences
// what an option points at reads it with as_counted<T>(), which checks the
// type of the object itself: anyone may set any value in an option table.
class VEXA_API VT_Option_Value {
public:
    VT_Option_Value() noexcept = default;
    explicit VT_Option_Value(std::int32_t value) noexcept;
    explicit VT_Option_Value(bool value) noexcept;
    explicit VT_Option_Value(void* pointer) noexcept;
    template <class T>
    requires std::derived_from<T, VT_Counted>
    explicit VT_Option_Value(T* object) noexcept : VT_Option_Value(static_cast<void*>(object), object) {}

    // Whether the value reads as nothing: a default-made handle, or a
    // refused value.
    bool empty() const noexcept { return !data_ || refused(); }
    /// Whether the value was made from an integer, a boolean or a pointer
    /// but storage for it was refused: it reads as an empty value, and
    /// VT_Option::set refuses it in turn. Copies of a refused value are
    /// refused too.
    bool refused() const noexcept;
    VT_Option_Kind kind() const noexcept;
    std::int32_t as_int() const noexcept;  // the first 32-bit field
    bool as_bool() const noexcept;  // the first byte, non-zero is true
    void* as_pointer() const noexcept;  // null unless the value is a pointer
    // The counted object the value was made from when it is exactly a T (not
    // a class derived from T), else null: also for a pointer given without
    // its type (the void* constructor), for a value whose pointer no longer
    // names the object it holds, and for values of other kinds.
    template <class T>
    requires std::derived_from<T, VT_Counted> T* as_counted() const noexcept;
    // The stored value; null for an empty or refused value.
    const VT_Option_Value_Data* data() const noexcept { return refused() ? nullptr : data_.get(); }

private:
    VT_Option_Value(void* pointer, const VT_Counted* held) noexcept;
    VT_Counted_Pointer<VT_Option_Value_Data> data_;
};

template <class T>
requires std::derived_from<T, VT_Counted> T* VT_Option_Value::as_counted() const noexcept {
    const VT_Counted* held = data_ ? data_->held.get() : nullptr;
    if (!held || data_->kind != VT_Option_Kind::Pointer || typeid(*held) != typeid(T)) return nullptr;
    auto* object = static_cast<T*>(const_cast<VT_Counted*>(held));
    return static_cast<void*>(object) == as_pointer() ? object : nullptr;
}

// A named option. A default that cannot be stored for lack of memory leaves
// the option holding a refused value (value().refused()), which reads as 0,
// false or null.
class VEXA_API VT_Option {
public:
    VT_Option(const VT_String& name, VT_Option_Enum::Scope scope, std::int32_t default_value);
    VT_Option(const VT_String& name, VT_Option_Enum::Scope scope, bool default_value);
    VT_Option(const VT_String& name, VT_Option_Enum::Scope scope, void* default_value);

    const VT_String& name() const noexcept { return name_; }
    VT_Option_Enum::Scope scope() const noexcept { return scope_; }
    VT_Option_Kind kind() const noexcept { return kind_; }
    const VT_Option_Value& value() const noexcept { return value_; }

    // Replaces the value and answers true; answers false and keeps the
    // value the option had when `value` is a refused value (one whose
    // storage was not available), so no setting is lost without a word.
    bool set(const VT_Option_Value& value) noexcept {
        if (value.refused()) return false;
        value_ = value;
        return true;
    }

private:
    VT_String name_;
    VT_Option_Enum::Scope scope_;
    VT_Option_Kind kind_;
    VT_Option_Value value_;
};

// Named options in the order they were added; one option per name.
class VEXA_API VT_Option_Table {
public:
    // Stores a copy of `option` and returns it; the pointer stays valid for
    // the table's life. A table that already holds an option of that name
    // keeps it unchanged, value included, and returns it. An option whose
    // default was refused storage is stored as it is: the returned option's
    // value().refused() says so.
    VT_Option* add(const VT_Option& option);
    // The named option, or null.
    VT_Option* find(std::u16string_view name) const noexcept;

    std::size_t size() const noexcept { return options_.size(); }
    VT_Option& operator[](std::size_t index) noexcept { return options_[index]; }
    const VT_Option& operator[](std::size_t index) const noexcept { return options_[index]; }
    auto begin() const noexcept { return options_.begin(); }
    auto end() const noexcept { return options_.end(); }

private:
    std::deque<VT_Option> options_;  // a deque never moves what it holds
};
