// Reading whole files that users hand to the engine (images, sprites, descriptions, palettes,
// shaders) with bounded memory: only regular files are read, never more than a cap.
#pragma once

#include <cstddef>
#include <string>

// Why a read did not give the file's bytes.
enum class FileReadStatus { ok, cannotOpen, notRegular, tooLarge };

struct FileReadResult {
    FileReadStatus status = FileReadStatus::cannotOpen;
    std::string bytes;
    // The reason in words ("No such file or directory", "not a regular file", ...), empty on success.
    std::string reason;
};

// Throws std::invalid_argument("embedded null byte") for a path holding a NUL byte: the C
// library would silently cut it there and open another file than the one named.
void refuseNulInPath(const std::string& path);

// Opens without blocking (a FIFO would wait for a writer for ever), refuses anything but a
// regular file, and reads at most maxBytes: a longer file, or one that grows while it is read
// (/proc files report size 0), is refused rather than read to its end.
FileReadResult tryReadRegularFile(const std::string& path, std::size_t maxBytes);

// The same, throwing std::runtime_error(failurePrefix + path + ": " + reason) on any failure.
std::string readRegularFile(const std::string& path, std::size_t maxBytes, const std::string& failurePrefix);
