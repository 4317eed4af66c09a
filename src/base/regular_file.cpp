// Bounded reads and writes of regular files, through POSIX calls: the file type is checked on the
// opened descriptor, so a path swapped for a FIFO between a check and the open cannot block.
#include "base/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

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
    int release() { return std::exchange(fd, -1); }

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

const char* const notRegularReason = "not a regular file";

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
    if (!S_ISREG(info.st_mode)) return failed(FileReadStatus::notRegular, notRegularReason);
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

std::string tryWriteRegularFile(const std::string& path, const std::string& bytes) {
    refuseNulInPath(path);
    // Checked before the open too: a FIFO without a reader fails a non-blocking open with an
    // error ("No such device or address") that does not say what is wrong with the path.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return notRegularReason;
    // Not truncated by the open: nothing changes before the descriptor shows a regular file.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file.get() < 0) return std::strerror(errno);
    if (::fstat(file.get(), &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return notRegularReason;
    if (::ftruncate(file.get(), 0) != 0) return std::strerror(errno);
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t put = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) continue;
            return std::strerror(errno);
        }
        if (put == 0) return "no byte could be written";
        written += static_cast<std::size_t>(put);
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(file.release()) != 0) return std::strerror(errno);
    return {};
}

void writeRegularFile(const std::string& path, const std::string& bytes, const std::string& failurePrefix) {
    const std::string reason = tryWriteRegularFile(path, bytes);
    if (!reason.empty()) throw std::runtime_error(failurePrefix + path + ": " + reason);
}
