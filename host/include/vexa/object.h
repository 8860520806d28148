#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "vexa/export.h"

// Base of every object that the library and its modules allocate for each
// other. Its allocator answers null instead of throwing, so a new-expression
// on a VT_Object class yields null and constructs nothing when storage is not
// available.
class VEXA_API VT_Object {
public:
    VT_Object() noexcept = default;
    virtual ~VT_Object();

    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* storage) noexcept;
    static void operator delete(void*, void*) noexcept {}
};

// Test hooks on VT_Object's allocator. Counts are process-wide.
struct VT_Allocation_Statistics {
    std::int64_t allocations;  // successful VT_Object allocations so far
    std::int64_t frees;  // VT_Object frees so far
    std::int64_t failures;  // allocations refused by VX_Fail_Allocations
    // Every request the library answered without storage: VT_Object
    // allocations and image storage, refused or not available. A host that
    // sees it grow while drawing knows that something was not drawn.
    std::int64_t unavailable;
};

// Lets the next `skip` allocations succeed, then refuses the following
// `fail` ones (fail < 0: every one), then lets allocations succeed again.
// VX_Fail_Allocations(0, 0) turns failure injection off. A process whose
// environment holds VEXA_FAIL_ALLOCATIONS="skip,fail" starts so, which lets
// a test try a host program's every allocation from outside.
VEXA_API void VX_Fail_Allocations(std::int64_t skip, std::int64_t fail);
VEXA_API VT_Allocation_Statistics VX_Allocation_Statistics();
// Counts a request for storage the library could not answer, for
// VT_Allocation_Statistics::unavailable.
VEXA_API void VX_Note_Unavailable_Storage() noexcept;

// Process-wide state of the library.
struct VT_Global_Data {
    // Serial of the last counted object made. 64 bits, so serials never
    // wrap: a process making a billion counted objects a second would take
    // centuries to exhaust them, and no two objects ever share a serial.
    std::atomic<std::int64_t> object_counter{0};
};
extern VEXA_API VT_Global_Data VEXA;

// An object shared through counted references. A new object has no reference;
// the holder that takes the last reference away deletes it.
class VEXA_API VT_Counted : public VT_Object {
public:
    VT_Counted() noexcept;
    // A copy is a new object: it starts unreferenced, with a serial of its own.
    VT_Counted(const VT_Counted&) noexcept;
    VT_Counted& operator=(const VT_Counted&) noexcept { return *this; }
    ~VT_Counted() override;

    // A new copy of the object, or null.
    virtual VT_Counted* clone() const = 0;

    void retain() const noexcept { reference_count.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept {
        if (reference_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    mutable std::atomic<std::int32_t> reference_count{0};
    std::int64_t serial;  // unique in the process, ascending in construction order
};

// One counted reference: a single pointer, empty when null.
template <class T> class VT_Counted_Pointer {
public:
    VT_Counted_Pointer() noexcept = default;
    VT_Counted_Pointer(std::nullptr_t) noexcept {}
    explicit VT_Counted_Pointer(T* object) noexcept : object_(object) { take(object_); }
    VT_Counted_Pointer(const VT_Counted_Pointer& other) noexcept : object_(other.object_) { take(object_); }
    VT_Counted_Pointer(VT_Counted_Pointer&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    template <class U> VT_Counted_Pointer(const VT_Counted_Pointer<U>& other) noexcept : object_(other.get()) {
        take(object_);
    }
    ~VT_Counted_Pointer() { drop(object_); }

    VT_Counted_Pointer& operator=(const VT_Counted_Pointer& other) noexcept {
        assign(other.object_);
        return *this;
    }
    VT_Counted_Pointer& operator=(VT_Counted_Pointer&& other) noexcept {
        if (this != &other) {
            T* old = object_;
            object_ = other.object_;
            other.object_ = nullptr;
            drop(old);
        }
        return *this;
    }
    VT_Counted_Pointer& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    // Takes the new object first, then releases the old one, then stores, so
    // assigning the object already held is safe.
    void assign(T* object) noexcept {
        take(object);
        drop(object_);
        object_ = object;
    }
    void reset() noexcept {
        T* old = object_;
        object_ = nullptr;
        drop(old);
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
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
