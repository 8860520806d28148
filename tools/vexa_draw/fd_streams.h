#pragma once

#include <array>
#include <cstddef>
#include <streambuf>

namespace vexa_draw {

// A stream buffer reading a file descriptor it does not own. A failed read
// ends the stream and keeps its errno, so that a reader can tell a damaged
// input from a short one.
class Fd_Input_Buffer final : public std::streambuf {
public:
    explicit Fd_Input_Buffer(int fd) noexcept : fd_(fd) {}
    int read_error() const noexcept { return read_error_; }

protected:
    int_type underflow() override;

private:
    int fd_;
    int read_error_ = 0;
    std::array<char, 1 << 16> buffer_{};
};

// A stream buffer writing a file descriptor it does not own. A failed write
// keeps its errno; everything after it is dropped.
class Fd_Output_Buffer final : public std::streambuf {
public:
    explicit Fd_Output_Buffer(int fd) noexcept : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    ~Fd_Output_Buffer() override { sync(); }
    Fd_Output_Buffer(const Fd_Output_Buffer&) = delete;
    Fd_Output_Buffer& operator=(const Fd_Output_Buffer&) = delete;

    // Writes what is buffered; false, with write_error set, when a write failed.
    bool flush() noexcept { return sync() == 0; }
    int write_error() const noexcept { return write_error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    bool write_all(const char* bytes, std::size_t count) noexcept;

    int fd_;
    int write_error_ = 0;
    std::array<char, 1 << 16> buffer_{};
};

}  // namespace vexa_draw
