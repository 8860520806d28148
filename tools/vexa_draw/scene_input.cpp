/*
 * Gives the scene reader a descriptor it can rewind, whatever kind of input the path names. A
 * seekable regular file is kept as it is, and other readable input is drained once into a
 * temporary file that takes its place. After a successful open, each pass over the scene begins
 * with rewind, which seeks the shared descriptor to 0 and builds a fresh buffer and stream on it.
 */
#include "vexa_draw/scene_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <istream>
#include <vector>

namespace vexa_draw {
namespace {

std::string temporary_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// An unnamed file for the copy, gone when closed.
int open_spool() {
    // O_TMPFILE makes a file that never has a name, but not every file system supports it. The
    // fallback creates a named file and unlinks it at once; the open descriptor keeps its contents
    // alive until it is closed.
    const std::string folder = temporary_folder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string pattern = folder + "/vexa-draw-scene-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

// Whether `path` names a descriptor of this process rather than a file in
// a folder: /dev/stdin, /dev/fd/N, /proc/self/fd/N and their kind. The
// folder such a name lies in says nothing of where the scene came from.
bool names_a_descriptor(const std::string& path) {
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    const std::string folder = normal.parent_path().string();
    const std::string name = normal.filename().string();
    if (folder == "/dev") return name == "stdin" || name == "stdout" || name == "stderr";
    return folder == "/dev/fd" || folder == "/proc/self/fd" || folder == "/proc/thread-self/fd" ||
           folder == "/proc/" + std::to_string(::getpid()) + "/fd";
}

}  // namespace

Scene_Input::~Scene_Input() {
    // Standard input kept in place is not owned and stays open.
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool Scene_Input::open(const std::string& path, std::string& error) {
    const bool standard_input = path == "-";
    name_ = standard_input ? "standard input" : path;
    // PNG files of a scene that has no folder of its own are found from the
    // current folder.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    folder_ = standard_input || folder.empty() || names_a_descriptor(path) ? "." : folder.string();
    auto fail = [&](const std::string& reason) {
        error = name_ + ": the scene cannot be read: " + reason;
        return false;
    };
    int fd = STDIN_FILENO;
    if (!standard_input) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // Saved first, since close may change errno before the message is made.
        const int error_number = errno;
        if (!standard_input) ::close(fd);
        return fail(std::strerror(error_number));
    }
    // Taken before any copy, so it identifies the input itself and not the spool.
    identity_ = File_Identity{status.st_dev, status.st_ino, {}};
    if (S_ISDIR(status.st_mode)) {
        if (!standard_input) ::close(fd);
        return fail("it is a folder");
    }
    // Rereading needs a descriptor that can seek. Standard input redirected from a regular file
    // also passes here, and is then read from byte 0 by rewind.
    if (S_ISREG(status.st_mode) && ::lseek(fd, 0, SEEK_CUR) >= 0) {
        fd_ = fd;
        owned_ = !standard_input;
        return true;
    }
    const bool copied = copy_to_spool(fd, error);
    if (!standard_input) ::close(fd);
    return copied;
}

bool Scene_Input::copy_to_spool(int from, std::string& error) {
    const int spool = open_spool();
    if (spool < 0) {
        error = name_ + ": the scene cannot be copied to " + temporary_folder() + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> block(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, block.data(), block.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = name_ + ": the scene cannot be read: " + std::strerror(errno);
            ::close(spool);
            return false;
        }
        // A write may take fewer bytes than asked, so the rest of the block is offered again from
        // `put`.
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = ::write(spool, block.data() + put, static_cast<std::size_t>(got - put));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) {
                error = name_ + ": the scene cannot be copied to " + temporary_folder() + ": " + std::strerror(errno);
                ::close(spool);
                return false;
            }
            put += wrote;
        }
    }
    fd_ = spool;
    owned_ = true;
    return true;
}

std::istream* Scene_Input::rewind(std::string& error) {
    // The stream holds a pointer to the buffer, so it goes first.
    stream_.reset();
    buffer_.reset();
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
        error = name_ + ": the scene cannot be read again: " + std::strerror(errno);
        return nullptr;
    }
    buffer_.emplace(fd_);
    stream_.emplace(&*buffer_);
    return &*stream_;
}

}  // namespace vexa_draw
