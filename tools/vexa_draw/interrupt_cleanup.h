#pragma once

namespace vexa_draw {

// Temporary files to remove when the program is interrupted (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) before it has renamed them into place. The
// signal then ends the program as it would have without the handler.
// Kill -9 cannot be caught: an output written unnamed (see Output_File)
// leaves nothing behind even then.
void install_interrupt_cleanup() noexcept;
// A slot for `path`, or -1 when every slot is in use or the path is too long.
int remember_for_cleanup(const char* path) noexcept;
void forget_for_cleanup(int slot) noexcept;

}  // namespace vexa_draw
