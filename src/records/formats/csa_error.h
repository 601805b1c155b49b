#pragma once
// What the CSA reader and writer report. Reader errors name the line of the
// text (counted from 1) where the fault stands.
#include <cstdint>

#include "common/error.h"

namespace zelkor {

// Arguments by kind: SFEN the nested SfenError; the LINE kinds the line
// number and the statement (or a message); ILLEGAL_MOVE and WRONG_SIDE the
// line, the index of the move in the main line and the statement; the
// writer's kinds the index of the move.
enum class CsaErrorKind : uint8_t {
    SFEN,
    LINE,
    BOARD_LINE,
    MOVE_LINE,
    ILLEGAL_MOVE,
    WRONG_SIDE,
    WRITE_ILLEGAL_MOVE,
    WRITE_INVALID_MOVE,
};

inline constexpr ErrorText CSA_ERROR_TEXTS[] = {
    {"SFEN parsing failed: {}", "Sfen({})"},
    {"line {}: invalid CSA line: {}", "InvalidLine { line: {}, text: {} }"},
    {"line {}: invalid CSA board line: {}", "InvalidBoardLine { line: {}, text: {} }"},
    {"line {}: invalid CSA move line: {}", "InvalidMoveLine { line: {}, text: {} }"},
    {"line {}: illegal move at index {}: {}", "IllegalMove { line: {}, index: {}, text: {} }"},
    {"line {}: move of the side not to move at index {}: {}", "WrongSide { line: {}, index: {}, text: {} }"},
    {"illegal move at index {}", "IllegalMove({})"},
    {"invalid CSA move line: invalid move at index {}", "InvalidMoveLine({})"},
};
constexpr ErrorText error_text(CsaErrorKind k) { return CSA_ERROR_TEXTS[size_t(k)]; }
using CsaError = Error<CsaErrorKind>;

}  // namespace zelkor
