#include "vexa_draw/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "vexa_draw/interrupt_cleanup.h"

namespace vexa_draw {
namespace {

std::string reason(int error_number) { return std::strerror(error_number); }

std::string folder_of(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// A name no one else uses for long: the target's name, hidden, with a random
// tail that O_EXCL confirms.
std::string temporary_name(const std::string& target, std::mt19937_64& random) {
    const std::filesystem::path path(target);
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tail;
    for (int i = 0; i < 8; ++i) tail += letters[random() % (sizeof letters - 1)];
    // Appended piece by piece: g++ 12 at -O3 warns falsely on "." + std::string.
    std::string name = ".";
    name += path.filename().string();
    name += '.';
    name += tail;
    name += ".tmp";
    return (path.parent_path() / name).string();
}

}  // namespace

Output_File::~Output_File() {
    if (!done_) discard();
}

bool Output_File::open(const std::string& path, std::string& error) {
    path_ = path;
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        direct_ = true;
        return true;
    }
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        error = path + ": " + reason(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        // Devices and pipes take what is written as it comes.
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            error = path + ": " + reason(errno);
            return false;
        }
        direct_ = true;
        return true;
    }
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        error = path + ": " + reason(errno);
        return false;
    }
    // The file a link points to is replaced, not the link.
    std::error_code ignored;
    target_ = exists ? std::filesystem::canonical(path, ignored).string() : path;
    if (target_.empty()) target_ = path;
    if (!open_temporary(error)) return false;
    if (exists) ::fchmod(fd_, status.st_mode & 07777);
    return true;
}

bool Output_File::open_temporary(std::string& error) {
    const std::string folder = folder_of(target_);
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        unnamed_ = true;
        return true;
    }
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(target_, random);
        fd_ = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
            cleanup_slot_ = remember_for_cleanup(temporary_.c_str());
            return true;
        }
        if (errno != EEXIST) break;
    }
    error = path_ + ": " + reason(errno);
    return false;
}

bool Output_File::commit(std::string& error) {
    done_ = true;
    if (direct_) {
        if (fd_ != STDOUT_FILENO && ::close(fd_) != 0) {
            error = path_ + ": " + reason(errno);
            return false;
        }
        fd_ = -1;
        return true;
    }
    auto fail = [&](int error_number) {
        error = path_ + ": " + reason(error_number);
        discard();
        return false;
    };
    if (::fsync(fd_) != 0) return fail(errno);
    if (unnamed_) {
        // An unnamed file gets a temporary name only for the rename, which
        // replaces the target in one step.
        std::mt19937_64 random(std::random_device{}());
        const std::string descriptor_path = "/proc/self/fd/" + std::to_string(fd_);
        int link_error = EEXIST;
        for (int attempt = 0; attempt < 100 && link_error == EEXIST; ++attempt) {
            const std::string name = temporary_name(target_, random);
            cleanup_slot_ = remember_for_cleanup(name.c_str());
            if (::linkat(AT_FDCWD, descriptor_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = name;
                link_error = 0;
            } else {
                link_error = errno;
                forget_for_cleanup(cleanup_slot_);
                cleanup_slot_ = -1;
            }
        }
        if (link_error) return fail(link_error);
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
    temporary_.clear();
    forget_for_cleanup(cleanup_slot_);
    cleanup_slot_ = -1;
    return true;
}

void Output_File::discard() noexcept {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    forget_for_cleanup(cleanup_slot_);
    cleanup_slot_ = -1;
}

}  // namespace vexa_draw
