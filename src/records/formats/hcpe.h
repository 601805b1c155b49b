#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "board/position/bit_stream.h"
#include "common/bytes.h"
#include "common/error.h"
#include "records/game_result.h"

namespace zelkor {

// The two fixed-size training records, little-endian:
//
//   HCPE (38):  hcp[32]  eval i16  bestMove16 u16 (AperyMove)  gameResult i8  dummy u8
//   PSV  (40):  sfen[32] score i16 move u16 (Move)  game_ply u16  game_result i8  padding u8
using HcpeRecord = std::array<uint8_t, 38>;
using PackedSfenValueRecord = std::array<uint8_t, 40>;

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

inline HcpeRecord make_hcpe(const PositionBytes& hcp, int16_t eval, uint16_t best_move16, int8_t game_result) {
    HcpeRecord r;
    std::copy(hcp.begin(), hcp.end(), r.begin());
    store_le(&r[32], uint16_t(eval));
    store_le(&r[34], best_move16);
    r[36] = uint8_t(game_result);
    r[37] = 0;
    return r;
}

inline PackedSfenValueRecord make_packed_sfen_value(const PositionBytes& sfen, int16_t score, uint16_t move,
                                                    uint16_t game_ply, int8_t game_result) {
    PackedSfenValueRecord r;
    std::copy(sfen.begin(), sfen.end(), r.begin());
    store_le(&r[32], uint16_t(score));
    store_le(&r[34], move);
    store_le(&r[36], game_ply);
    r[38] = uint8_t(game_result);
    r[39] = 0;
    return r;
}

}  // namespace zelkor
