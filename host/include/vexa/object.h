/// @file
/// Objects the library and its modules allocate for each other, counted
/// references on them, and the allocator's statistics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "vexa/export.h"

/// Base of every object that the library and its modules allocate for each
/// other. Its allocator answers null instead of throwing, so a new-expression
/// on a VT_Object class yields null and constructs nothing when storage is not
/// available: test every object you make.
class VEXA_API VT_Object {
public:
    /// An object; nothing to set up.
    VT_Object() noexcept = default;
    /// Virtual, so an object is always destroyed as what it is.
    virtual ~VT_Object();

    /// Storage for one object from the library's allocator, or null when it
    /// is not available or refused by VX_Fail_Allocations(); either way
    /// counted in VX_Allocation_Statistics(). Never throws.
    static void* operator new(std::size_t size) noexcept;
    /// Placement form: constructs in `place`, which the caller owns.
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    /// Returns storage from the allocator above; null is ignored.
    static void operator delete(void* storage) noexcept;
    /// Placement form: frees nothing.
    static void operator delete(void*, void*) noexcept {}
};

/// The counts of VT_Object's allocator and of storage not available,
/// process-wide since the library was loaded. For tests, and for a host
/// that wants to know whether anything was left undrawn for want of storage.
struct VT_Allocation_Statistics {
    std::int64_t allocations;  ///< Successful VT_Object allocations so far.
    std::int64_t frees;  ///< VT_Object frees so far.
    std::int64_t failures;  ///< Allocations refused by VX_Fail_Allocations().
    /// Every request the library answered without storage: VT_Object
    /// allocations and image storage, refused or not available. A host that
    /// sees it grow while drawing knows that something was not drawn.
    std::int64_t unavailable;
};

/// Failure injection, for tests: lets the next `skip` VT_Object allocations
/// succeed, then refuses the following `fail` ones (fail < 0: every one), then
/// lets allocations succeed again. VX_Fail_Allocations(0, 0) turns failure
/// injection off. A process whose environment holds
/// VEXA_FAIL_ALLOCATIONS="skip,fail" starts so (a value of another form is
/// ignored), which lets a test try a host program's every allocation from
/// outside. Process-wide; safe from any thread.
VEXA_API void VX_Fail_Allocations(std::int64_t skip, std::int64_t fail);
/// The allocator's counts as they are now (each read on its own, so counts
/// changing on other threads meanwhile may not agree with each other).
VEXA_API VT_Allocation_Statistics VX_Allocation_Statistics();
/// Counts a request for storage that could not be answered, in
/// VT_Allocation_Statistics::unavailable; for code that allocates other than
/// through VT_Object (a module's own buffers). Safe from any thread.
VEXA_API void VX_Note_Unavailable_Storage() noexcept;

/// Process-wide state of the library: its one object is VEXA.
struct VT_Global_Data {
    /// Serial of the last counted object made. 64 bits, so serials never
    /// wrap: a process making a billion counted objects a second would take
    /// centuries to exhaust them, and no two objects ever share a serial.
    std::atomic<std::int64_t> object_counter{0};
};
/// The library's process-wide state; every VT_Counted takes its serial from
/// its object_counter. Hosts read it; setting it may make serials repeat.
extern VEXA_API VT_Global_Data VEXA;

/// An object shared through counted references (VT_Counted_Pointer). A new
/// object has no reference; the holder that takes the last reference away
/// deletes it. Reference counts change atomically, so references may be
/// taken and dropped on several threads; the object itself is not made
/// thread-safe by that.
class VEXA_API VT_Counted : public VT_Object {
public:
    /// A new object, unreferenced, with the next serial of VEXA.
    VT_Counted() noexcept;
    /// A copy is a new object: it starts unreferenced, with a serial of its own.
    VT_Counted(const VT_Counted&) noexcept;
    /// Keeps this object's count and serial: only what derived classes copy changes.
    VT_Counted& operator=(const VT_Counted&) noexcept { return *this; }
    /// Called when the last reference goes (or by a holder that never took one).
    ~VT_Counted() override;

    /// A new copy of the object, unreferenced and owned by the caller, or
    /// null when storage is not available or the class cannot be copied
    /// (the renderer module's renderers and output devices give null).
    virtual VT_Counted* clone() const = 0;

    /// Takes one reference.
    void retain() const noexcept { reference_count.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference; the last one deletes the object. Releasing an
    /// object that holds no reference is undefined.
    void release() const noexcept {
        if (reference_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    /// The references held; 0 when made.
    mutable std::atomic<std::int32_t> reference_count{0};
    std::int64_t serial;  ///< Unique in the process, ascending in construction order.
};

/// One counted reference on a T (a VT_Counted class): a single pointer,
/// empty when null. Copying takes a reference, destroying drops it.
template <class T> class VT_Counted_Pointer {
public:
    /// Empty.
    VT_Counted_Pointer() noexcept = default;
    /// Empty.
    VT_Counted_Pointer(std::nullptr_t) noexcept {}
    /// Takes a reference on `object`; null gives an empty pointer. Holding a
    /// new object this way makes the pointer its owner.
    explicit VT_Counted_Pointer(T* object) noexcept : object_(object) { take(object_); }
    /// Another reference on what `other` holds.
    VT_Counted_Pointer(const VT_Counted_Pointer& other) noexcept : object_(other.object_) { take(object_); }
    /// Takes `other`'s reference; `other` is left empty.
    VT_Counted_Pointer(VT_Counted_Pointer&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    /// A reference on what `other` holds, as its base class T.
    template <class U> VT_Counted_Pointer(const VT_Counted_Pointer<U>& other) noexcept : object_(other.get()) {
        take(object_);
    }
    /// Drops the reference held.
    ~VT_Counted_Pointer() { drop(object_); }

    /// Holds what `other` holds; assigning a pointer to itself is safe.
    VT_Counted_Pointer& operator=(const VT_Counted_Pointer& other) noexcept {
        assign(other.object_);
        return *this;
    }
    /// Takes `other`'s reference, leaving it empty, and drops the one held.
    VT_Counted_Pointer& operator=(VT_Counted_Pointer&& other) noexcept {
        if (this != &other) {
            T* old = object_;
            object_ = other.object_;
            other.object_ = nullptr;
            drop(old);
        }
        return *this;
    }
    /// Drops the reference held: the same as reset().
    VT_Counted_Pointer& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    /// Holds `object` (null empties the pointer). Takes the new object first,
    /// then releases the old one, then stores, so assigning the object
    /// already held is safe.
    void assign(T* object) noexcept {
        take(object);
        drop(object_);
        object_ = object;
    }
    /// Drops the reference held and leaves the pointer empty.
    void reset() noexcept {
        T* old = object_;
        object_ = nullptr;
        drop(old);
    }

    /// The object, or null; the pointer keeps its reference.
    T* get() const noexcept { return object_; }
    /// The object's members; the pointer must not be empty.
    T* operator->() const noexcept { return object_; }
    /// The object; the pointer must not be empty.
    T& operator*() const noexcept { return *object_; }
    /// Whether the pointer holds an object.
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    static void take(T* object) noexcept {
        if (object) object->retain();
    }
    static void drop(T* object) noexcept {
        if (object) object->release();
    }

    T* object_ = nullptr;
};
