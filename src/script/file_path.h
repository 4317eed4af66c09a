// FilePath: a file path as scripts hand it over, converted the way Python's own open() does.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

// The path's bytes as the operating system sees them.
struct FilePath {
    std::string bytes;
};

namespace pybind11::detail {

// Accepts str, bytes and os.PathLike through os.fsencode, so a file name that is not UTF-8 (a
// bytes path, or the surrogate-escaped str that os.listdir gives) reaches the file it names;
// paths go back to scripts through os.fsdecode, which reads such names back without error. A
// path holding a NUL byte is refused with ValueError("embedded null byte"), as open() does:
// the C library would cut it there and open another file.
template <>
struct type_caster<FilePath> {
    PYBIND11_TYPE_CASTER(FilePath, const_name("str | bytes | os.PathLike"));

    bool load(handle source, bool) {
        if (!isinstance<str>(source) && !isinstance<bytes>(source) && !hasattr(source, "__fspath__")) return false;
        const object encoded = module_::import("os").attr("fsencode")(source);
        std::string path = encoded.cast<bytes>();
        if (path.find('\0') != std::string::npos) throw value_error("embedded null byte");
        value.bytes = std::move(path);
        return true;
    }

    static handle cast(const FilePath& path, return_value_policy, handle) {
        return module_::import("os").attr("fsdecode")(bytes(path.bytes)).release();
    }
};

}  // namespace pybind11::detail
