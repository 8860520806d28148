#include "vexa_draw/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string_view>

#include "vexa_draw/file_identity.h"
#include "vexa_draw/interrupt_cleanup.h"

namespace vexa_draw {
namespace {

bool named_temporaries_forced() {
    const char* setting = std::getenv("VEXA_DRAW_NAMED_TEMPORARIES");
    return setting && std::string_view(setting) == "1";
}

// The longest file name the folder open on `folder_fd` takes.
std::size_t longest_name(int folder_fd) {
    const long longest = ::fpathconf(folder_fd, _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// A name no one else uses for long: the target's name, hidden, with a random
// tail that O_EXCL confirms. The target's name is cut short (between UTF-8
// characters) where the whole would be longer than the folder allows.
std::string temporary_name(const std::string& target, std::size_t longest, std::mt19937_64& random) {
    constexpr std::string_view tail_end = ".tmp";
    constexpr std::size_t tail_letters = 8;
    constexpr std::size_t added = 2 + tail_letters + tail_end.size();
    std::size_t kept = target.size();
    if (kept + added > longest) {
        kept = longest > added ? longest - added : 0;
        while (kept > 0 && (static_cast<unsigned char>(target[kept]) & 0xC0) == 0x80) --kept;
    }
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".";
    name.append(target, 0, kept);
    name += '.';
    for (std::size_t i = 0; i < tail_letters; ++i) name += letters[random() % (sizeof letters - 1)];
    name += tail_end;
    return name;
}

}  // namespace

Output_File::~Output_File() { discard(); }

bool Output_File::open(const std::string& path, std::string& error) {
    path_ = path == "-" ? "standard output" : path;
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        direct_ = true;
        return true;
    }
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) return fail(EISDIR, error);
    if (exists && !S_ISREG(status.st_mode)) {
        // Devices and pipes take what is written as it comes.
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return fail(errno, error);
        direct_ = true;
        return true;
    }
    if (exists && ::access(path.c_str(), W_OK) != 0) return fail(errno, error);
    // The file a link points to is written, not the link, even when that
    // file does not exist yet.
    const std::optional<Written_File> file = written_file(path);
    if (!file) return fail(errno, error);
    folder_fd_ = ::open(file->folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) return fail(errno, error);
    name_ = file->name;
    // Found now, before anything is drawn, rather than at the rename.
    if (name_.size() > longest_name(folder_fd_)) return fail(ENAMETOOLONG, error);
    if (!open_temporary(named_temporaries_forced(), error)) return false;
    if (exists) ::fchmod(fd_, status.st_mode & 07777);
    return true;
}

bool Output_File::open_temporary(bool named, std::string& error) {
    if (!named) {
        fd_ = ::openat(folder_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
    }
    return make_named(
        [this](const char* name) {
            fd_ = ::openat(folder_fd_, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            return fd_ >= 0 ? 0 : errno;
        },
        error);
}

bool Output_File::name_temporary(std::string& error) {
    // An unnamed file gets a name only now, for the rename that replaces the
    // target in one step.
    const std::string descriptor_path = "/proc/self/fd/" + std::to_string(fd_);
    return make_named(
        [&](const char* name) {
            return ::linkat(AT_FDCWD, descriptor_path.c_str(), folder_fd_, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        },
        error);
}

bool Output_File::make_named(const std::function<int(const char* name)>& make, std::string& error) {
    std::mt19937_64 random(std::random_device{}());
    const std::size_t longest = longest_name(folder_fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(name_, longest, random);
        const Interrupts_Held held;
        const int error_number = make(name.c_str());
        if (error_number == 0) {
            temporary_ = name;
            cleanup_slot_ = remember_for_cleanup(folder_fd_, temporary_.c_str());
            return true;
        }
        if (error_number != EEXIST) return fail(error_number, error);
    }
    return fail(EEXIST, error);
}

bool Output_File::prepare(std::string& error) {
    if (direct_) {
        const int fd = fd_;
        fd_ = -1;
        if (fd != STDOUT_FILENO && ::close(fd) != 0) return fail(errno, error);
        return true;
    }
    if (::fsync(fd_) != 0) return fail(errno, error);
    if (temporary_.empty()) {
        if (!name_temporary(error)) return false;
    } else if (const int lost = name_lost()) {
        return fail(lost, error);
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return fail(errno, error);
    return true;
}

int Output_File::name_lost() const noexcept {
    struct stat written {
    }, named{};
    if (::fstat(fd_, &written) != 0) return errno;
    if (::fstatat(folder_fd_, temporary_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    return written.st_dev == named.st_dev && written.st_ino == named.st_ino ? 0 : ENOENT;
}

bool Output_File::replace(std::string& error) {
    if (direct_) return true;
    if (::renameat(folder_fd_, temporary_.c_str(), folder_fd_, name_.c_str()) != 0) return fail(errno, error);
    temporary_.clear();
    forget_for_cleanup(cleanup_slot_);
    cleanup_slot_ = -1;
    return true;
}

bool Output_File::fail(int error_number, std::string& error) {
    error = path_ + ": " + std::strerror(error_number);
    discard();
    return false;
}

void Output_File::discard() noexcept {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
    fd_ = -1;
    // Forgotten first: a signal in between then leaves the file rather than
    // removing a name someone else may have taken since.
    forget_for_cleanup(cleanup_slot_);
    cleanup_slot_ = -1;
    if (!temporary_.empty()) ::unlinkat(folder_fd_, temporary_.c_str(), 0);
    temporary_.clear();
    if (folder_fd_ >= 0) ::close(folder_fd_);
    folder_fd_ = -1;
}

bool commit_outputs(std::initializer_list<Output_File*> outputs, std::string& error) {
    for (Output_File* output : outputs) {
        if (!output->prepare(error)) return false;
    }
    for (Output_File* output : outputs) {
        if (!output->replace(error)) return false;
    }
    return true;
}

}  // namespace vexa_draw
