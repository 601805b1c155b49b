#pragma once
// The CSA record reader: header lines, a start position, then one move per
// statement with its time, comments and engine evaluations, and a terminal
// marker.
#include <optional>
#include <string_view>

#include "records/formats/csa_error.h"
#include "records/record.h"

namespace zelkor {

// Reads a CSA text (UTF-8) into a record of its main line. Every move is
// replayed and must be legal and of the side to move. On failure `out` is
// untouched.
std::optional<CsaError> parse_csa_str(std::string_view text, std::optional<GameRecord>& out);

}  // namespace zelkor
