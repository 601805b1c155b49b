#pragma once
// The steps every text record format shares: a str read into a new record, a
// file read in an encoding and then read the same way, a record written as
// text, and that text written to a file. A reader or writer error becomes
// ValueError with its own text.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game_record_methods.h"
#include "text_files.h"

namespace zelkor::py {

template <auto Parse>
PyObject* record_from_text(std::string_view text) {
    auto r = Parse(text);
    if (r.index() != 0) return raise(std::get<1>(r));
    return box(std::get<0>(std::move(r)));
}

template <auto Parse, EncodingRule Rule>
PyObject* record_from_file(PyObject* path, std::optional<std::string_view> encoding) {
    std::string text;
    if (!read_text_with_encoding(path, encoding, Rule, text)) return nullptr;
    return record_from_text<Parse>(text);
}

template <auto Write>
PyObject* record_to_text(const GameRecord& record) {
    auto w = Write(record);
    if (w.index() != 0) return raise(std::get<1>(w));
    return text(std::get<0>(w));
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
        auto w = Write(record.get());
        if (w.index() != 0) return raise(std::get<1>(w));
        out = std::get<0>(std::move(w));
    }
    return write_text_with_encoding(path, out, encoding, Rule) ? none() : nullptr;
}

}  // namespace zelkor::py
