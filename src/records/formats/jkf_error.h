#pragma once
// What the JKF writer and reader report.
#include <cstdint>

#include "common/error.h"

namespace zelkor {

// Arguments by kind: SFEN the nested SfenError; INVALID_MOVE one of the
// messages below; ILLEGAL_MOVE the index of the move in the main line;
// SERIALIZATION a message; INVALID_JKF where in the document ("moves[3].to")
// and what is wrong there.
//
// INVALID_MOVE messages: "main line node missing move", "variation node
// missing move", "illegal variation move", "invalid piece", "invalid square",
// "invalid hand piece", "invalid drop piece", "invalid move".
enum class JkfErrorKind : uint8_t { SFEN, INVALID_MOVE, ILLEGAL_MOVE, SERIALIZATION, INVALID_JKF };

inline constexpr ErrorText JKF_ERROR_TEXTS[] = {
    {"SFEN parsing failed: {}", "Sfen({})"},
    {"invalid move: {}", "InvalidMove({})"},
    {"illegal move at index {}", "IllegalMove({})"},
    {"json serialization failed: {}", "Serialization({})"},
    {"invalid JKF at {}: {}", "InvalidJkf { at: {}, problem: {} }"},
};
constexpr ErrorText error_text(JkfErrorKind k) { return JKF_ERROR_TEXTS[size_t(k)]; }
using JkfError = Error<JkfErrorKind>;

}  // namespace zelkor
