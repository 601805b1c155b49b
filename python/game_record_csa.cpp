// GameRecord's CSA methods.
#include "game_record_methods.h"
#include "records/formats/csa_reader.h"
#include "records/formats/csa_writer.h"
#include "text_files.h"

namespace zelkor::py {

namespace {

PyObject* from_csa_str(std::string_view text) {
    std::optional<GameRecord> record;
    if (auto e = parse_csa_str(text, record)) return raise(*e);
    return box(std::move(*record));
}

PyObject* from_csa_file(PyObject* path, std::optional<std::string_view> encoding) {
    std::string text;
    if (!read_text_with_encoding(path, encoding, default_csa_encoding, text)) return nullptr;
    return from_csa_str(text);
}

PyObject* to_csa(const GameRecord& record) {
    std::string out;
    if (auto e = write_csa(record, out)) return raise(*e);
    return text(out);
}

PyObject* write_csa_file(const GameRecord& record, PyObject* path, std::optional<std::string_view> encoding) {
    std::string out;
    if (auto e = write_csa(record, out)) return raise(*e);
    return write_text_with_encoding(path, out, encoding, default_csa_encoding) ? none() : nullptr;
}

}  // namespace

PyMethodDef GAME_RECORD_CSA_METHODS[] = {
    RecordMethods::classmethod<"from_csa_str($cls, text)", from_csa_str>(),
    RecordMethods::classmethod<"from_csa_file($cls, path, encoding='shift_jis')", from_csa_file>(),
    RecordMethods::method<"to_csa($self)", to_csa>(),
    RecordMethods::method<"write_csa($self, path, encoding='shift_jis')", write_csa_file>(),
    {},
};

}  // namespace zelkor::py
