#pragma once
// The steps every text record format shares, over its core reader
// Parse(text, out) and writer Write(record, out), each of which answers an
// error or nothing: a str read into a new record, a file read in an encoding
// and then read as its format reads text, a record written as text, and that
// text written to a file. A reader or writer error becomes ValueError with
// its own text.
#include <optional>
#include <string>
#include <string_view>

#include "game_record_methods.h"
#include "text_files.h"

namespace zelkor::py {

template <auto Parse>
PyObject* record_from_text(std::string_view text) {
    std::optional<GameRecord> record;
    if (auto e = Parse(text, record)) return raise(*e);
    return box(std::move(*record));
}

// FromText reads the decoded text: record_from_text<Parse> for most formats.
template <auto FromText, EncodingRule Rule>
PyObject* record_from_file(PyObject* path, std::optional<std::string_view> encoding) {
    FileText text;
    if (!read_text_with_encoding(path, encoding, Rule, text)) return nullptr;
    return FromText(view_of(text));
}

template <auto Write>
PyObject* record_to_text(const GameRecord& record) {
    std::string out;
    if (auto e = Write(record, out)) return raise(*e);
    return text(out);
}

// The text is made first, under a borrow that ends before the path or the
// codec can run Python code: a record that cannot be written leaves the
// file untouched.
template <auto Write, EncodingRule Rule>
PyObject* write_record_file(PyObject* self, PyObject* path, std::optional<std::string_view> encoding) {
    std::string out;
    {
        Shared<GameRecord> record;
        if (!record.acquire(self)) return nullptr;
        if (auto e = Write(record.get(), out)) return raise(*e);
    }
    return write_text_with_encoding(path, out, encoding, Rule) ? none() : nullptr;
}

}  // namespace zelkor::py
