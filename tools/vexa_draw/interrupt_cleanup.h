#pragma once

#include <signal.h>

namespace vexa_draw {

// Temporary files to remove when the program is interrupted (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) before it has renamed them into place. The
// signal then ends the program as it would have without the handler.
// Kill -9 cannot be caught: an output written unnamed (see Output_File)
// leaves nothing behind even then.
void install_interrupt_cleanup() noexcept;
// A slot for the file `name` in the folder open on `folder_fd`, or -1 when
// every slot is in use or the name is too long for one.
int remember_for_cleanup(int folder_fd, const char* name) noexcept;
void forget_for_cleanup(int slot) noexcept;

// Holds the interrupting signals back while it lives, so that a temporary
// file and its cleanup slot come into being together: a signal in between
// would leave the file behind, or remove a name that was never ours.
class Interrupts_Held {
public:
    Interrupts_Held() noexcept;
    ~Interrupts_Held();
    Interrupts_Held(const Interrupts_Held&) = delete;
    Interrupts_Held& operator=(const Interrupts_Held&) = delete;

private:
    sigset_t previous_;
};

}  // namespace vexa_draw
