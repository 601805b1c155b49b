#pragma once
// Record files: paths through os.fspath and pathlib, text through the
// interpreter's codecs, with the default encoding of each format. Every
// function answers false (or null) with the Python error set, which is the
// interpreter's own for file-system and codec problems.
#include <optional>
#include <string>
#include <string_view>

#include "binding.h"
#include "common/default_init_vector.h"

namespace zelkor::py {

// A file's bytes or text, in room that is not zero-filled before the reader
// or the codec writes all of it.
using FileText = DefaultInitVector<char>;

inline std::string_view view_of(const FileText& text) { return {text.data(), text.size()}; }

// os.fspath(path), which must give a str.
bool path_to_string(PyObject* path, std::string& out);

// The encoding a format uses when the caller names none: a codec name, or
// null with the error set.
using EncodingRule = const char* (*)(PyObject* path);

// "utf-8" for a file name whose extension is kifu in any ASCII case, else
// "shift_jis".
const char* default_kif_encoding(PyObject* path);
const char* default_ki2_encoding(PyObject* path);
const char* default_csa_encoding(PyObject* path);
const char* default_jkf_encoding(PyObject* path);

// pathlib.Path(path).read_text(encoding=...), as UTF-8, with the encoding
// chosen by `rule` when none is given. The encoding "auto" detects: a
// byte-order mark means UTF-8 (the mark dropped), else valid UTF-8, else
// CP932, else EUC-JP; line ends are then read as read_text reads them.
bool read_text_with_encoding(PyObject* path, std::optional<std::string_view> encoding, EncodingRule rule,
                             FileText& out);

// Writes `text` (UTF-8) to the file in the encoding given or chosen by
// `rule`. The text is encoded whole before the file is touched, and the new
// content replaces the old one in a single step, so a failure raises what
// Path.write_text would and leaves an existing file as it was.
bool write_text_with_encoding(PyObject* path, std::string_view text, std::optional<std::string_view> encoding,
                              EncodingRule rule);

}  // namespace zelkor::py
