// GameRecord.to_sbinpack / from_sbinpack. Errors show their debug form.
#include "byte_data.h"
#include "game_record_methods.h"
#include "records/formats/sbinpack.h"

namespace zelkor::py {

namespace {

// The result goes straight back to Python from both methods, with the ValueError set.
PyObject* sbinpack_error(const SbinpackError& e) { return raise_value_error("sbinpack: " + e.debug()); }

PyObject* to_sbinpack(const GameRecord& r, int16_t stem_score, bool include_main, bool include_variations) {
    ByteWriter out;
    // The options are filled by position, so their order here must follow the struct's. The two
    // bools could be swapped without a compile error.
    if (auto e = write_sbinpack(r, {stem_score, include_main, include_variations}, out)) return sbinpack_error(*e);
    const std::vector<uint8_t>& b = out.bytes();
    // Copies the bytes, which is needed because `out` and its buffer end with this function.
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(b.data()), Py_ssize_t(b.size()));
}

PyObject* from_sbinpack(const ByteData& data) {
    // Starts empty and is dereferenced only after the reader has reported no error.
    std::optional<GameRecord> record;
    if (auto e = read_sbinpack(data.bytes(), record)) return sbinpack_error(*e);
    return box(std::move(*record));
}

}  // namespace

PyMethodDef GAME_RECORD_SBINPACK_METHODS[] = {
    RecordMethods::method<"to_sbinpack($self, stem_score=0, include_main=True, include_variations=False)",
                          to_sbinpack>(),
    RecordMethods::classmethod<"from_sbinpack($cls, data)", from_sbinpack>(),
    {},
};

}  // namespace zelkor::py
