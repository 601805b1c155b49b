#pragma once
// The JKF writer: a record as the JSON game-record format of web viewers,
// one object with a header, the initial position and the moves, in which
// variations appear as forks. Compact, members in the byte order of their
// keys.
#include <optional>
#include <string>

#include "records/formats/jkf_error.h"
#include "records/record.h"

namespace zelkor {

// Every move of every line is replayed and must be legal. On failure `out`
// is untouched.
std::optional<JkfError> export_jkf(const GameRecord& record, std::string& out);

}  // namespace zelkor
