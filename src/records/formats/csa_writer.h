#pragma once
// The CSA record writer: the header, the start position and the main line
// with its times, evaluations, comments and terminal. Variations are not
// written; CSA has no place for them.
#include <optional>
#include <string>

#include "board/position/position.h"
#include "records/formats/csa_error.h"
#include "records/record.h"

namespace zelkor {

// The CSA text of a record, every line ended by "\n". Every main-line move
// is replayed and must be legal. On failure `out` is untouched.
std::optional<CsaError> write_csa(const GameRecord& record, std::string& out);

// The position lines of a position without the final line end (Board.to_csa).
std::string position_to_csa(const Position& pos);

}  // namespace zelkor
