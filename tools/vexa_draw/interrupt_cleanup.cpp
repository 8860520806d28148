#include "vexa_draw/interrupt_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace vexa_draw {
namespace {

// Plain static storage: the handler may read it at any moment, so a slot is
// filled in whole before it is marked as used. A name is relative to its
// folder's descriptor, so no path length limits what can be removed.
constexpr int slot_count = 4;
struct Slot {
    int folder_fd;
    char name[NAME_MAX + 1];
};
Slot slots[slot_count];
volatile std::sig_atomic_t used[slot_count];

constexpr int interrupting_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t interrupting_set() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : interrupting_signals) sigaddset(&set, signal_number);
    return set;
}

void on_interrupt(int signal_number) {
    for (int slot = 0; slot < slot_count; ++slot) {
        if (used[slot]) ::unlinkat(slots[slot].folder_fd, slots[slot].name, 0);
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
    action.sa_mask = interrupting_set();
    for (int signal_number : interrupting_signals) {
        struct sigaction previous {};
        // A signal the caller chose to ignore stays ignored.
        if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal_number, &action, nullptr);
    }
}

int remember_for_cleanup(int folder_fd, const char* name) noexcept {
    const std::size_t length = std::strlen(name);
    if (length > NAME_MAX) return -1;
    for (int slot = 0; slot < slot_count; ++slot) {
        if (used[slot]) continue;
        slots[slot].folder_fd = folder_fd;
        std::memcpy(slots[slot].name, name, length + 1);
        std::atomic_signal_fence(std::memory_order_release);
        used[slot] = 1;
        return slot;
    }
    return -1;
}

void forget_for_cleanup(int slot) noexcept {
    if (slot >= 0 && slot < slot_count) used[slot] = 0;
}

Interrupts_Held::Interrupts_Held() noexcept {
    const sigset_t held = interrupting_set();
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

Interrupts_Held::~Interrupts_Held() {
    const int saved_errno = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = saved_errno;
}

}  // namespace vexa_draw
