#pragma once
// GameRecord's methods come in tables: the record's own (game_record.cpp)
// and one per record format, defined in the format's own file as
//
//   PyMethodDef GAME_RECORD_KIF_METHODS[] = {
//       RecordMethods::classmethod<"from_kif_str($cls, text)", from_kif_str>(),
//       RecordMethods::method<"to_kif($self)", to_kif>(),
//       {},
//   };
//
// Adding a format is its file and its name in the list below; the class
// offers the tables in this order. File methods read and write through
// text_files.h.
#include "binding.h"
#include "records/record.h"

#define ZELKOR_GAME_RECORD_FORMATS(X) X(KIF) X(KI2) X(CSA) X(JKF) X(DICT) X(PACK) X(SBINPACK) X(PSV)

namespace zelkor::py {

using RecordMethods = ClassMethods<GameRecord>;

#define ZELKOR_DECLARE_FORMAT(name) extern PyMethodDef GAME_RECORD_##name##_METHODS[];
ZELKOR_GAME_RECORD_FORMATS(ZELKOR_DECLARE_FORMAT)
#undef ZELKOR_DECLARE_FORMAT

}  // namespace zelkor::py
