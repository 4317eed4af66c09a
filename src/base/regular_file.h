// Reading whole files that users hand to the engine (images, sprites, descriptions, palettes,
// shaders, recordings) with bounded memory, and writing the files it saves for them
// (screenshots, recordings): only regular files are read or written, never more than a cap read.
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

// Makes `bytes` the whole content of the file at `path`, creating it (permissions 0666 less the
// umask). A path that exists and is not a regular file is refused, never written: a FIFO would
// block until a reader came, a device would swallow the bytes. Returns the reason of a failure
// ("not a regular file", "Permission denied", ...), empty on success; a path holding a NUL byte
// throws as refuseNulInPath does.
std::string tryWriteRegularFile(const std::string& path, const std::string& bytes);

// The same, throwing std::runtime_error(failurePrefix + path + ": " + reason) on any failure.
void writeRegularFile(const std::string& path, const std::string& bytes, const std::string& failurePrefix);
