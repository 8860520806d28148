#pragma once

// Renderer-side pieces for tests that check what reaches an action slot: a
// renderer class for the tests' own chains, and a recorder that can sit in
// any slot and remember the arguments of its last call.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "vexa/actions.h"
#include "vexa/renderer.h"

namespace tarnwick_test {

// A plain renderer for building chains in tests.
class Test_Renderer : public VT_Renderer_Data {
public:
    explicit Test_Renderer(VT_Renderer_Data* from) : VT_Renderer_Data(from) {}
    VT_Counted* clone() const override { return nullptr; }
};

// A distinct made-up value for argument `position` of a call: integers
// 1000 + position, pointers to distinct (never dereferenced) addresses.
template <class T> T sample_argument(std::size_t position) {
    alignas(16) static unsigned char storage[16 * 16];
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<T>(static_cast<const void*>(storage + 16 * position));
    } else {
        return static_cast<T>(1000 + position);
    }
}

template <int Index, class Signature = VT_Action_Type<Index>> struct Slot_Recorder;

template <int Index, class... Arguments> struct Slot_Recorder<Index, void (*)(const VT_Renderer_Data*, Arguments...)> {
    using Argument_Tuple = std::tuple<Arguments...>;
    static constexpr int index = Index;

    static inline const VT_Renderer_Data* renderer = nullptr;
    static inline Argument_Tuple arguments{};
    static inline int calls = 0;

    static void record(const VT_Renderer_Data* called_for, Arguments... received) {
        renderer = called_for;
        arguments = Argument_Tuple(received...);
        ++calls;
    }
    static void forget() {
        renderer = nullptr;
        arguments = Argument_Tuple{};
        calls = 0;
    }
    // One distinct value per argument.
    static Argument_Tuple sample_arguments() { return samples(std::index_sequence_for<Arguments...>{}); }

private:
    template <std::size_t... Position> static Argument_Tuple samples(std::index_sequence<Position...>) {
        return Argument_Tuple(sample_argument<Arguments>(Position)...);
    }
};

}  // namespace tarnwick_test
