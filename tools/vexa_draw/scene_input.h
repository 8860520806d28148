#pragma once

#include <istream>
#include <optional>
#include <string>

#include "vexa_draw/fd_streams.h"
#include "vexa_draw/file_identity.h"

namespace vexa_draw {

// The scene file, opened once and read as often as the program needs: a
// regular file from its start each time; "-" (standard input), a pipe, a
// FIFO or a device copied once into an unnamed temporary file (in $TMPDIR,
// else /tmp) and read from there, so that memory stays as small as for a
// file.
class Scene_Input {
public:
    Scene_Input() = default;
    ~Scene_Input();
    Scene_Input(const Scene_Input&) = delete;
    Scene_Input& operator=(const Scene_Input&) = delete;

    // Opens `path`; false with one line in `error` (a directory, a file that
    // cannot be opened or read).
    bool open(const std::string& path, std::string& error);
    // The name messages give the scene.
    const std::string& name() const noexcept { return name_; }
    // The folder the scene's PNG files are found in: the scene file's, or
    // the current folder for "-" and for names of descriptors such as
    // /dev/stdin, /dev/fd/N and /proc/self/fd/N.
    const std::string& folder() const noexcept { return folder_; }
    // The file the scene was read from (before any copy).
    const std::optional<File_Identity>& identity() const noexcept { return identity_; }

    // A stream over the whole scene from its first byte, valid until the next
    // call; null with the reason in `error` when it cannot be reread.
    std::istream* rewind(std::string& error);
    // The errno of a read that failed since the last rewind, or 0.
    int read_error() const noexcept { return buffer_ ? buffer_->read_error() : 0; }

private:
    bool copy_to_spool(int from, std::string& error);

    std::string name_;
    std::string folder_;
    std::optional<File_Identity> identity_;
    int fd_ = -1;
    bool owned_ = false;
    std::optional<Fd_Input_Buffer> buffer_;
    std::optional<std::istream> stream_;
};

}  // namespace vexa_draw
