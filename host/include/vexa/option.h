/// @file
/// Named options, their values and the tables that hold them.
#pragma once

#include <concepts>
#include <cstdint>
#include <deque>
#include <typeinfo>

#include "vexa/export.h"
#include "vexa/object.h"
#include "vexa/string.h"

/// The scopes of an option.
struct VT_Option_Enum {
    /// Where an option reaches. A renderer built from another renderer's
    /// data (VT_Renderer_Data(from)) starts its option tables with copies of
    /// that renderer's Chain options, and none of its Renderer ones.
    enum Scope : std::int32_t {
        Renderer = 0,  ///< Belongs to one renderer: "Magic Color", "Use Mask", "Color Buffer".
        Chain = 1,  ///< Also copied into every renderer built from this one's data: "Mask Cache".
    };
};

/// What an option value holds.
enum class VT_Option_Kind : std::int32_t {
    Empty,  ///< Nothing: an empty handle, or a value that could not be stored for lack of memory.
    Int,  ///< A signed 32-bit integer.
    Bool,  ///< A boolean, stored as one byte.
    Pointer,  ///< A pointer, with or without a reference on a counted object.
};

/// The stored value behind a VT_Option_Value handle. Its first bytes hold the
/// value itself: a 32-bit integer, a bool byte or a pointer. Hosts and
/// modules read values through VT_Option_Value; this is the shared object
/// behind it.
class VEXA_API VT_Option_Value_Data final : public VT_Counted {
public:
    /// Zero bytes, kind Empty.
    VT_Option_Value_Data() noexcept;
    /// Drops the reference on `held`.
    ~VT_Option_Value_Data() override;
    /// A new object with the same bytes, kind and held object (one more
    /// reference on it), unreferenced; null when storage is not available.
    /// The caller owns it.
    VT_Counted* clone() const override;

    alignas(8) unsigned char bytes[8];  ///< The value: an int32, a bool byte or a pointer, from byte 0.
    VT_Option_Kind kind;  ///< What `bytes` holds.
    /// A value made from a pointer to a counted object holds a reference on
    /// it, so the pointer stays valid as long as the value does.
    VT_Counted_Pointer<const VT_Counted> held;
};

/// A counted handle on an option's value: copies share one stored value.
/// An empty handle, or one whose value could not be stored for lack of
/// memory (a refused value), reads as 0, false and null, and its kind() is
/// Empty; making a value never throws.
///
/// A value read as a pointer is null unless it was made from one: an integer
/// or a boolean never reads as the bits of a pointer. Code that dereferences
/// what an option points at reads it with as_counted<T>(), which checks the
/// type of the object itself: anyone may set any value in an option table.
class VEXA_API VT_Option_Value {
public:
    /// An empty value.
    VT_Option_Value() noexcept = default;
    /// An integer value.
    explicit VT_Option_Value(std::int32_t value) noexcept;
    /// A boolean value.
    explicit VT_Option_Value(bool value) noexcept;
    /// A pointer value that holds nothing: the pointer is only stored, and
    /// as_counted() never answers it. `pointer` may be null.
    explicit VT_Option_Value(void* pointer) noexcept;
    /// A pointer value on the counted `object`, holding a reference on it as
    /// long as the value lives; the form for "Palette", "Color Buffer" and
    /// "Mask Cache". Null `object` gives a null pointer value.
    template <class T>
    requires std::derived_from<T, VT_Counted>
    explicit VT_Option_Value(T* object) noexcept : VT_Option_Value(static_cast<void*>(object), object) {}

    /// Whether the value reads as nothing: a default-made handle, or a
    /// refused value.
    bool empty() const noexcept { return !data_ || refused(); }
    /// Whether the value was made from an integer, a boolean or a pointer
    /// but storage for it was refused: it reads as an empty value, and
    /// VT_Option::set refuses it in turn. Copies of a refused value are
    /// refused too.
    bool refused() const noexcept;
    /// What the value holds; Empty for an empty or refused value.
    VT_Option_Kind kind() const noexcept;
    std::int32_t as_int() const noexcept;  ///< The first 32-bit field, whatever the kind; 0 when empty.
    bool as_bool() const noexcept;  ///< The first byte, non-zero is true, whatever the kind; false when empty.
    void* as_pointer() const noexcept;  ///< The pointer; null unless the value is a pointer.
    /// The counted object the value was made from when it is exactly a T (not
    /// a class derived from T), else null: also for a pointer given without
    /// its type (the void* constructor), for a value whose pointer no longer
    /// names the object it holds, and for values of other kinds. The value
    /// keeps its reference; the object lives at least as long as the value.
    template <class T>
    requires std::derived_from<T, VT_Counted> T* as_counted() const noexcept;
    /// The stored value, or null for an empty or refused value; the handle
    /// keeps its reference.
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

/// A named option: a name, a scope, the kind it was defined with and its
/// value. The kind records the definition only: set() accepts a value of any
/// kind, and readers read the value as the kind they expect. Copies share
/// the value until one of them is set. Copying the name may throw
/// std::bad_alloc. A default that cannot be stored for lack of memory leaves
/// the option holding a refused value (value().refused()), which reads as 0,
/// false or null.
class VEXA_API VT_Option {
public:
    /// An integer option with its default value.
    VT_Option(const VT_String& name, VT_Option_Enum::Scope scope, std::int32_t default_value);
    /// A boolean option with its default value.
    VT_Option(const VT_String& name, VT_Option_Enum::Scope scope, bool default_value);
    /// A pointer option with its default value, which holds nothing (as
    /// VT_Option_Value(void*)); set a counted object afterwards with set().
    VT_Option(const VT_String& name, VT_Option_Enum::Scope scope, void* default_value);

    const VT_String& name() const noexcept { return name_; }  ///< The name.
    VT_Option_Enum::Scope scope() const noexcept { return scope_; }  ///< The scope.
    VT_Option_Kind kind() const noexcept { return kind_; }  ///< The kind it was defined with.
    const VT_Option_Value& value() const noexcept { return value_; }  ///< The value; copy it to keep it.

    /// Replaces the value (the option then shares `value`'s stored value) and
    /// answers true; answers false and keeps the value the option had when
    /// `value` is a refused value (one whose storage was not available), so
    /// no setting is lost without a word.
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

/// Named options in the order they were added; one option per name. Not
/// thread-safe: one thread at a time may change a table.
class VEXA_API VT_Option_Table {
public:
    /// Stores a copy of `option` and returns it; the pointer stays valid for
    /// the table's life. A table that already holds an option of that name
    /// keeps it unchanged, value included, and returns it. An option whose
    /// default was refused storage is stored as it is: the returned option's
    /// value().refused() says so. Throws std::bad_alloc when the copy cannot
    /// be stored.
    VT_Option* add(const VT_Option& option);
    /// The named option, or null. The table owns it.
    VT_Option* find(std::u16string_view name) const noexcept;

    std::size_t size() const noexcept { return options_.size(); }  ///< The options held.
    /// Option `index` in the order added; `index` must be below size().
    VT_Option& operator[](std::size_t index) noexcept { return options_[index]; }
    /// Option `index` in the order added; `index` must be below size().
    const VT_Option& operator[](std::size_t index) const noexcept { return options_[index]; }
    auto begin() const noexcept { return options_.begin(); }  ///< The first option, for range loops.
    auto end() const noexcept { return options_.end(); }  ///< Past the last option.

private:
    std::deque<VT_Option> options_;  // a deque never moves what it holds
};
