#pragma once
// The errors of the KIF and KI2 readers and writers. Both formats share one
// reader, so their kinds run in the same order; only the texts name the
// format.
#include <cstdint>

#include "common/error.h"

namespace zelkor {

enum class KifErrorKind : uint8_t { BAD_START_POSITION, BAD_LINE, BAD_MOVE, ILLEGAL_MOVE, ILLEGAL_MOVE_ON_LINE };

inline constexpr ErrorText KIF_ERROR_TEXTS[] = {
    {"SFEN parsing failed: {}", "SfenParse({})"},
    {"invalid KIF line: {}", "InvalidLine({})"},
    {"invalid KIF move: {}", "InvalidMove({})"},
    {"illegal move at index {}", "IllegalMove({})"},
    {"illegal move at index {} (line {}: {})", "IllegalMove { index: {}, line: {}, text: {} }"},
};
constexpr ErrorText error_text(KifErrorKind k) { return KIF_ERROR_TEXTS[size_t(k)]; }
using KifError = Error<KifErrorKind>;

enum class Ki2ErrorKind : uint8_t { BAD_START_POSITION, BAD_LINE, BAD_MOVE, ILLEGAL_MOVE, ILLEGAL_MOVE_ON_LINE };

inline constexpr ErrorText KI2_ERROR_TEXTS[] = {
    {"SFEN parsing failed: {}", "SfenParse({})"},
    {"invalid KI2 line: {}", "InvalidLine({})"},
    {"invalid KI2 move: {}", "InvalidMove({})"},
    {"illegal move at index {}", "IllegalMove({})"},
    {"illegal move at index {} (line {}: {})", "IllegalMove { index: {}, line: {}, text: {} }"},
};
constexpr ErrorText error_text(Ki2ErrorKind k) { return KI2_ERROR_TEXTS[size_t(k)]; }
using Ki2Error = Error<Ki2ErrorKind>;

}  // namespace zelkor
