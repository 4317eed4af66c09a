// Bounded reads of regular files, through POSIX calls: the file type is checked on the opened
// descriptor, so a path swapped for a FIFO between a check and the open cannot block the load.
#include "graphics/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

FileReadResult failed(FileReadStatus status, std::string reason) {
    FileReadResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

std::string tooLargeReason(std::size_t maxBytes) { return "larger than " + std::to_string(maxBytes) + " bytes"; }

}  // namespace

void refuseNulInPath(const std::string& path) {
    if (path.find('\0') != std::string::npos) throw std::invalid_argument("embedded null byte");
}

FileReadResult tryReadRegularFile(const std::string& path, std::size_t maxBytes) {
    refuseNulInPath(path);
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return failed(FileReadStatus::cannotOpen, std::strerror(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failed(FileReadStatus::cannotOpen, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return failed(FileReadStatus::notRegular, "not a regular file");
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return failed(FileReadStatus::tooLarge, tooLargeReason(maxBytes));

    FileReadResult result;
    result.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t total = 0;
    for (;;) {
        // One byte of room past the cap tells a file that grew beyond it from one that ends there.
        if (total == result.bytes.size()) {
            if (total > maxBytes) return failed(FileReadStatus::tooLarge, tooLargeReason(maxBytes));
            result.bytes.resize(std::min(maxBytes + 1, std::max<std::size_t>(total * 2, 4096)));
        }
        const ssize_t got = ::read(file.get(), result.bytes.data() + total, result.bytes.size() - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(FileReadStatus::cannotOpen, std::strerror(errno));
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    if (total > maxBytes) return failed(FileReadStatus::tooLarge, tooLargeReason(maxBytes));
    result.bytes.resize(total);
    result.status = FileReadStatus::ok;
    return result;
}

std::string readRegularFile(const std::string& path, std::size_t maxBytes, const std::string& failurePrefix) {
    FileReadResult result = tryReadRegularFile(path, maxBytes);
    if (result.status != FileReadStatus::ok) throw std::runtime_error(failurePrefix + path + ": " + result.reason);
    return std::move(result.bytes);
}
