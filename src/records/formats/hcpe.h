#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/error.h"
#include "records/formats/training_records.h"
#include "records/game_result.h"

namespace zelkor {

// HCPE knows three outcomes: 0 draw, 1 black won, 2 white won.
constexpr int8_t HCPE_DRAW = 0;
constexpr int8_t HCPE_BLACK_WIN = 1;
constexpr int8_t HCPE_WHITE_WIN = 2;

// Arguments by kind: INVALID_LENGTH the length, INVALID_GAME_RESULT the
// signed byte, UNSUPPORTED_RESULT the result's debug name (a word),
// INVALID_GAME_RESULT_NAME the upper-cased name.
enum class HcpeErrorKind : uint8_t {
    INVALID_LENGTH,
    INVALID_GAME_RESULT,
    UNSUPPORTED_RESULT,
    MISSING_GAME_RESULT,
    INVALID_GAME_RESULT_NAME,
};

inline constexpr ErrorText HCPE_ERROR_TEXTS[] = {
    {"invalid hcpe length: {}", "InvalidLength({})"},
    {"invalid hcpe game result: {}", "InvalidGameResult({})"},
    {"unsupported GameResult for hcpe export: {}", "UnsupportedResult({})"},
    {"game_result is required for hcpe export", "MissingGameResult"},
    {"invalid hcpe game result name: {}", "InvalidGameResultName({})"},
};
constexpr ErrorText error_text(HcpeErrorKind k) { return HCPE_ERROR_TEXTS[size_t(k)]; }
using HcpeError = Error<HcpeErrorKind>;

inline HcpeError unsupported_hcpe_result(GameResult r) {
    return HcpeError(HcpeErrorKind::UNSUPPORTED_RESULT, ErrorArg::word(game_result_debug_name(r)));
}

// Results with no HCPE code (declarations, forfeits, ...) give nullopt.
constexpr std::optional<int8_t> hcpe_game_result(GameResult r) {
    switch (r) {
    case GameResult::BLACK_WIN: return HCPE_BLACK_WIN;
    case GameResult::WHITE_WIN: return HCPE_WHITE_WIN;
    case GameResult::DRAW_BY_REPETITION:
    case GameResult::DRAW_BY_MAX_PLIES:
    case GameResult::DRAW_BY_IMPASSE: return HCPE_DRAW;
    default: return std::nullopt;
    }
}

}  // namespace zelkor
