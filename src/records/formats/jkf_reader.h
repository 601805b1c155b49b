#pragma once
// The JKF reader: a JSON game record (already parsed into a value tree) as a
// record. Reads what the JKF writer writes and what the common JKF writers
// write: presets or a board as the start, moves with or without their
// origin (relative words then tell candidates apart), forks as variations,
// comments, times and special moves.
#include <optional>

#include "records/formats/jkf_error.h"
#include "records/formats/json_value.h"
#include "records/record.h"

namespace zelkor {

// Every move is replayed and must be legal. On failure `out` is untouched;
// the error names the place in the document ("moves[12].move.to").
std::optional<JkfError> read_jkf(const JsonValue& document, std::optional<GameRecord>& out);

}  // namespace zelkor
