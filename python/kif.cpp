// KIF and KI2 records: GameRecord.from_kif_str, from_kif_file, to_kif,
// write_kif and their KI2 counterparts.
#include "records/formats/kif.h"
#include "record_text.h"

namespace zelkor::py {

namespace {

// Builds the Python entry points for two record formats by combining a parser or writer with the
// shared templates of record_text.h. The string reader of each format is also the argument of its
// file reader, so text from a string and text from a file go through the same parse.
constexpr auto read_kif = record_from_text<parse_kif_str>;
constexpr auto read_ki2 = record_from_text<parse_ki2_str>;

}  // namespace

// The empty last entry ends the table, as Python's method tables require; new entries go above it.
PyMethodDef GAME_RECORD_KIF_METHODS[] = {
    RecordMethods::classmethod<"from_kif_str($cls, text)", read_kif>(),
    RecordMethods::classmethod<"from_kif_file($cls, path, encoding=None)", record_from_file<read_kif, default_kif_encoding>>(),
    RecordMethods::method<"to_kif($self)", record_to_text<write_kif>>(),
    RecordMethods::method<"write_kif($self, path, encoding=None)", write_record_file<write_kif, default_kif_encoding>>(),
    {},
};

PyMethodDef GAME_RECORD_KI2_METHODS[] = {
    RecordMethods::classmethod<"from_ki2_str($cls, text)", read_ki2>(),
    RecordMethods::classmethod<"from_ki2_file($cls, path, encoding='shift_jis')",
                               record_from_file<read_ki2, default_ki2_encoding>>(),
    RecordMethods::method<"to_ki2($self)", record_to_text<write_ki2>>(),
    RecordMethods::method<"write_ki2($self, path, encoding='shift_jis')",
                          write_record_file<write_ki2, default_ki2_encoding>>(),
    {},
};

}  // namespace zelkor::py
