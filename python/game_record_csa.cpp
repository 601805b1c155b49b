// GameRecord's CSA methods.
#include "record_text.h"
#include "records/formats/csa_reader.h"
#include "records/formats/csa_writer.h"

namespace zelkor::py {

namespace {

// Binds the core's CSA parser and writer to GameRecord's Python methods. read_csa serves both
// from_csa_str and from_csa_file, so strings and files go through one parser, just as write_csa is
// behind both ways of writing.
constexpr auto read_csa = record_from_text<parse_csa_str>;

}  // namespace

PyMethodDef GAME_RECORD_CSA_METHODS[] = {
    RecordMethods::classmethod<"from_csa_str($cls, text)", read_csa>(),
    RecordMethods::classmethod<"from_csa_file($cls, path, encoding='shift_jis')",
                               record_from_file<read_csa, default_csa_encoding>>(),
    RecordMethods::method<"to_csa($self)", record_to_text<write_csa>>(),
    RecordMethods::method<"write_csa($self, path, encoding='shift_jis')",
                          write_record_file<write_csa, default_csa_encoding>>(),
    {},
};

}  // namespace zelkor::py
