/*
 * Carries a standard stream over a plain file descriptor, through a 64 KiB buffer in each
 * direction. Reading refills the whole buffer when it runs dry. Writing collects bytes until the
 * buffer is full or synced, and the first errno kept stops the writes that would follow.
 */
#include "vexa_draw/fd_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexa_draw {

Fd_Input_Buffer::int_type Fd_Input_Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // A failed read stays failed: later calls report the end without trying the descriptor again.
    if (read_error_) return traits_type::eof();
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got > 0) {
            setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
            return traits_type::to_int_type(buffer_[0]);
        }
        if (got == 0) return traits_type::eof();
        if (errno == EINTR) continue;
        read_error_ = errno;
        return traits_type::eof();
    }
}

bool Fd_Output_Buffer::write_all(const char* bytes, std::size_t count) noexcept {
    // write may take only part of the bytes, so the loop goes on from where it stopped; EINTR just
    // repeats the call.
    while (count > 0 && !write_error_) {
        const ssize_t put = ::write(fd_, bytes, count);
        if (put < 0) {
            if (errno != EINTR) write_error_ = errno;
            continue;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return !write_error_;
}

int Fd_Output_Buffer::sync() {
    const bool written = write_all(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // The buffer is emptied even after a failed write, so its bytes are dropped rather than sent
    // twice.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return written ? 0 : -1;
}

Fd_Output_Buffer::int_type Fd_Output_Buffer::overflow(int_type c) {
    if (sync() != 0) return traits_type::eof();
    // An eof argument asks only for the flush; not_eof turns it into a value that means success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize Fd_Output_Buffer::xsputn(const char* text, std::streamsize count) {
    const std::streamsize room = epptr() - pptr();
    if (count <= room) {
        std::memcpy(pptr(), text, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    // Text too long for the room left goes straight to the descriptor, after the buffered bytes so
    // that the order holds.
    if (sync() != 0) return 0;
    return write_all(text, static_cast<std::size_t>(count)) ? count : 0;
}

}  // namespace vexa_draw
