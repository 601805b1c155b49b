#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "records/formats/training_records.h"
#include "records/game_result.h"

namespace zelkor {

// HCPE knows three outcomes: 0 draw, 1 black won, 2 white won.
constexpr int8_t HCPE_DRAW = 0;
constexpr int8_t HCPE_BLACK_WIN = 1;
constexpr int8_t HCPE_WHITE_WIN = 2;

struct HcpeError {
    enum Kind : uint8_t { INVALID_LENGTH, INVALID_GAME_RESULT, UNSUPPORTED_RESULT, MESSAGE };
    Kind kind;
    size_t length = 0;
    int8_t game_result = 0;
    GameResult result = GameResult::INVALID;
    std::string message;
};
std::string to_string(const HcpeError& e);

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
