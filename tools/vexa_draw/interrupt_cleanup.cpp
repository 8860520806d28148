#include "vexa_draw/interrupt_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace vexa_draw {
namespace {

// Plain static storage: the handler may read it at any moment, so a path is
// copied in whole before its slot is marked as used.
constexpr int slot_count = 4;
char paths[slot_count][PATH_MAX];
volatile std::sig_atomic_t used[slot_count];

constexpr int interrupting_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_interrupt(int signal_number) {
    for (int slot = 0; slot < slot_count; ++slot) {
        if (used[slot]) ::unlink(paths[slot]);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal_number, &fallback, nullptr);
    ::raise(signal_number);
}

}  // namespace

void install_interrupt_cleanup() noexcept {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int signal_number : interrupting_signals) sigaddset(&action.sa_mask, signal_number);
    for (int signal_number : interrupting_signals) {
        struct sigaction previous {};
        // A signal the caller chose to ignore stays ignored.
        if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal_number, &action, nullptr);
    }
}

int remember_for_cleanup(const char* path) noexcept {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) return -1;
    for (int slot = 0; slot < slot_count; ++slot) {
        if (used[slot]) continue;
        std::memcpy(paths[slot], path, length + 1);
        used[slot] = 1;
        return slot;
    }
    return -1;
}

void forget_for_cleanup(int slot) noexcept {
    if (slot >= 0 && slot < slot_count) used[slot] = 0;
}

}  // namespace vexa_draw
