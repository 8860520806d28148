// VT_Object's allocator, VT_Counted and the counted reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>

#include "vexa/image.h"
#include "vexa/object.h"

namespace {

// A counted object that reports its destruction.
class Probe : public VT_Counted {
public:
    // The counter is borrowed, so it has to outlive the probe. With the null default the
    // destructor counts nothing.
    explicit Probe(int* destroyed = nullptr) noexcept : destroyed_(destroyed) {}
    ~Probe() override {
        // Calling an empty std::function throws, hence the test. The hook runs before the count is
        // raised, while whatever is releasing this probe is still in the middle of its work.
        if (on_destroy) on_destroy();
        if (destroyed_) ++*destroyed_;
    }
    // The copy shares the counter but starts without an on_destroy hook.
    VT_Counted* clone() const override { return new Probe(destroyed_); }

    std::function<void()> on_destroy;

private:
    int* destroyed_;
};

// Adds no behaviour; it supplies a second static type for conversions between pointer types.
class Derived_Probe : public Probe {
public:
    using Probe::Probe;
};

class Allocator : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so an injection left on cannot make later tests fail.
    void TearDown() override { VX_Fail_Allocations(0, 0); }
};

TEST_F(Allocator, InjectedFailuresAnswerNullAndConstructNothing) {
    int constructed = 0;
    struct Counting : VT_Object {
        // Counts constructor runs, which shows whether a refused new expression skipped the
        // constructor.
        explicit Counting(int* count) { ++*count; }
    };
    const auto before = VX_Allocation_Statistics();
    VX_Fail_Allocations(2, 1);  // two succeed, one fails, then all succeed
    Counting* made[4];
    for (auto*& object : made) object = new Counting(&constructed);
    EXPECT_NE(made[0], nullptr);
    EXPECT_NE(made[1], nullptr);
    EXPECT_EQ(made[2], nullptr);
    EXPECT_NE(made[3], nullptr);
    EXPECT_EQ(constructed, 3);
    // The refused slot holds null, which delete accepts and which does not count as a free.
    for (auto* object : made) delete object;

    VX_Fail_Allocations(0, -1);  // every one fails until turned off
    for (int i = 0; i < 3; ++i) EXPECT_EQ(new Counting(&constructed), nullptr);
    VX_Fail_Allocations(0, 0);
    Counting* after_off = new Counting(&constructed);
    EXPECT_NE(after_off, nullptr);
    delete after_off;

    const auto after = VX_Allocation_Statistics();
    // Three objects from the array and one made after injection was turned off give 4 allocations
    // and 4 frees. One refusal in the array and three in the loop give 4 failures.
    EXPECT_EQ(after.allocations - before.allocations, 4);
    EXPECT_EQ(after.frees - before.frees, 4);
    EXPECT_EQ(after.failures - before.failures, 4);
}

TEST_F(Allocator, EveryRequestAnsweredWithoutStorageIsCountedAsUnavailable) {
    const auto before = VX_Allocation_Statistics();
    VX_Fail_Allocations(1, 2);  // one object, then two refusals
    Probe* kept = new Probe;
    EXPECT_EQ(new Probe, nullptr);
    EXPECT_EQ(VT_Image::create(4, 4, 8), nullptr);  // its VT_Image refused
    // Turned off before the oversized request, so that its null can only come from the size limit.
    VX_Fail_Allocations(0, 0);
    delete kept;
    // An image over the size limit is refused without reaching the allocator.
    EXPECT_EQ(VT_Image::create(65536, 65536, 32), nullptr);
    const auto after = VX_Allocation_Statistics();
    // Injected refusals raise both counters, whereas the oversized image raises only unavailable:
    // 2 failures, 2 + 1 = 3 unavailable.
    EXPECT_EQ(after.failures - before.failures, 2);
    EXPECT_EQ(after.unavailable - before.unavailable, 3);
}

TEST(Counted, NewObjectsAreUnreferencedWithAscendingSerials) {
    Probe first;
    Probe second;
    EXPECT_EQ(first.reference_count.load(), 0);
    // Holds only while no other counted object is made between the two probes. The global counter
    // keeps the last serial given out.
    EXPECT_EQ(second.serial, first.serial + 1);
    EXPECT_EQ(VEXA.object_counter.load(), second.serial);
    // A copy is a new object.
    first.retain();
    // The source has a count of 1 here, so a copy that took over the count would show 1 instead of
    // 0.
    Probe copy(first);
    EXPECT_EQ(copy.reference_count.load(), 0);
    EXPECT_EQ(copy.serial, second.serial + 1);
    // Set back by hand, because releasing the last reference deletes the object and this one lives
    // on the stack.
    first.reference_count.store(0);
}

TEST(CountedPointer, TakesAndReleasesAndDeletesAtZero) {
    int destroyed = 0;
    auto* probe = new Probe(&destroyed);
    {
        VT_Counted_Pointer<Probe> a(probe);
        EXPECT_EQ(probe->reference_count.load(), 1);
        {
            VT_Counted_Pointer<Probe> b = a;
            EXPECT_EQ(probe->reference_count.load(), 2);
            VT_Counted_Pointer<VT_Counted> base = b;  // converting copy
            EXPECT_EQ(probe->reference_count.load(), 3);
        }
        // Leaving the inner block released base and b, taking the count from 3 to 1.
        EXPECT_EQ(probe->reference_count.load(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(CountedPointer, AssigningTheObjectAlreadyHeldKeepsIt) {
    int destroyed = 0;
    VT_Counted_Pointer<Probe> a(new Probe(&destroyed));
    Probe* probe = a.get();
    // With a count of 1, releasing before taking would delete the probe and then store a dangling
    // pointer.
    a.assign(probe);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->reference_count.load(), 1);
    auto& same = a;
    // The same hazard through the copy assignment operator, with source and target being one
    // pointer.
    a = same;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(a.get(), probe);
    EXPECT_EQ(probe->reference_count.load(), 1);
}

TEST(CountedPointer, AssignTakesTheNewObjectBeforeReleasingTheOldAndStoresLast) {
    // Declared before holder, since the replacement's destructor still increments it when holder
    // goes out of scope.
    int destroyed = 0;
    VT_Counted_Pointer<Probe> holder(new Probe(&destroyed));
    auto* replacement = new Probe(&destroyed);
    // No reference count is -1, so the value also reveals a hook that did not run.
    std::int32_t replacement_count_at_release = -1;
    Probe* held_at_release = nullptr;
    // Runs from the old probe's destructor, inside assign(), and so records the state halfway
    // through. A count of 1 shows the replacement was already taken, and the old address shows the
    // new pointer was not yet stored.
    holder->on_destroy = [&] {
        replacement_count_at_release = replacement->reference_count.load();
        held_at_release = holder.get();
    };
    Probe* old = holder.get();
    holder.assign(replacement);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(replacement_count_at_release, 1);
    EXPECT_EQ(held_at_release, old);
    EXPECT_EQ(holder.get(), replacement);
}

TEST(CountedPointer, NullIsEmptyEverywhere) {
    int destroyed = 0;
    VT_Counted_Pointer<Probe> empty;
    VT_Counted_Pointer<Probe> from_null(nullptr);
    // The cast passes a null of type Probe*, as opposed to the nullptr literal above.
    VT_Counted_Pointer<Probe> from_null_pointer(static_cast<Probe*>(nullptr));
    EXPECT_FALSE(empty);
    EXPECT_FALSE(from_null);
    EXPECT_FALSE(from_null_pointer);
    empty.reset();
    empty.assign(nullptr);
    VT_Counted_Pointer<Probe> copy = empty;
    EXPECT_FALSE(copy);

    VT_Counted_Pointer<Probe> held(new Probe(&destroyed));
    // Assigning null releases the held object, here its last reference, so it is destroyed at
    // once. Assigning nullptr with the operator below does the same.
    held.assign(nullptr);
    EXPECT_FALSE(held);
    EXPECT_EQ(destroyed, 1);
    held.assign(new Probe(&destroyed));
    held = nullptr;
    EXPECT_EQ(destroyed, 2);
    held = empty;
    EXPECT_FALSE(held);
}

TEST(CountedPointer, MovingTransfersTheReference) {
    int destroyed = 0;
    VT_Counted_Pointer<Probe> a(new Probe(&destroyed));
    Probe* probe = a.get();
    VT_Counted_Pointer<Probe> b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), probe);
    // Still 1, as a move hands the reference over without adding one.
    EXPECT_EQ(probe->reference_count.load(), 1);

    VT_Counted_Pointer<Probe> c(new Probe(&destroyed));
    c = std::move(b);
    EXPECT_EQ(destroyed, 1);  // c's old object
    EXPECT_EQ(c.get(), probe);
    EXPECT_EQ(probe->reference_count.load(), 1);
    auto& self = c;
    // Moving a pointer onto itself must keep the object; clearing the source after the transfer
    // would leave c empty.
    c = std::move(self);
    EXPECT_EQ(c.get(), probe);
    EXPECT_EQ(destroyed, 1);
}

TEST(CountedPointer, ReferencesAcrossTypesCountOnOneObject) {
    int destroyed = 0;
    VT_Counted_Pointer<Derived_Probe> derived(new Derived_Probe(&destroyed));
    // Converts to a const base type, so counting has to work through a pointer to const.
    VT_Counted_Pointer<const VT_Counted> base(derived);
    EXPECT_EQ(derived->reference_count.load(), 2);
    derived.reset();
    EXPECT_EQ(destroyed, 0);
    // The last reference goes through the base type, and the virtual destructor makes the delete
    // reach Probe.
    base.reset();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
