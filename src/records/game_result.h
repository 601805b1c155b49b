/*
 * Defines the result codes, their names and the tests that group them into wins and draws.
 * GAME_RESULTS backs the lookups by value and by name, while the win and draw tests compare raw
 * numbers. A new code therefore needs an enumerator, a table entry and, if it is a win or a draw,
 * a place in the matching test.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelkor {

// How a game ended. The values are stored in record and training formats;
// 14, 15, 18 and 19 are unused.
enum class GameResult : uint8_t {
    BLACK_WIN = 0,
    WHITE_WIN = 1,
    DRAW_BY_REPETITION = 2,
    ERROR = 3,
    BLACK_WIN_BY_DECLARATION = 4,
    WHITE_WIN_BY_DECLARATION = 5,
    DRAW_BY_MAX_PLIES = 6,
    // Also stands in for a missing terminal when training rows are made.
    INVALID = 7,
    BLACK_WIN_BY_FORFEIT = 8,
    WHITE_WIN_BY_FORFEIT = 9,
    DRAW_BY_IMPASSE = 10,
    PAUSED = 11,
    BLACK_WIN_BY_ILLEGAL_MOVE = 12,
    WHITE_WIN_BY_ILLEGAL_MOVE = 13,
    BLACK_WIN_BY_TIMEOUT = 16,
    WHITE_WIN_BY_TIMEOUT = 17,
    BLACK_WIN_BY_TRY_RULE = 20,
    WHITE_WIN_BY_TRY_RULE = 21,
};

struct GameResultName {
    GameResult result;
    std::string_view name;        // "BLACK_WIN"
    std::string_view debug_name;  // "BlackWin"
};

// The canonical member order of every listing and lookup by name.
inline constexpr std::array<GameResultName, 18> GAME_RESULTS = {{
    {GameResult::BLACK_WIN, "BLACK_WIN", "BlackWin"},
    {GameResult::WHITE_WIN, "WHITE_WIN", "WhiteWin"},
    {GameResult::DRAW_BY_REPETITION, "DRAW_BY_REPETITION", "DrawByRepetition"},
    {GameResult::ERROR, "ERROR", "Error"},
    {GameResult::BLACK_WIN_BY_DECLARATION, "BLACK_WIN_BY_DECLARATION", "BlackWinByDeclaration"},
    {GameResult::WHITE_WIN_BY_DECLARATION, "WHITE_WIN_BY_DECLARATION", "WhiteWinByDeclaration"},
    {GameResult::DRAW_BY_MAX_PLIES, "DRAW_BY_MAX_PLIES", "DrawByMaxPlies"},
    {GameResult::INVALID, "INVALID", "Invalid"},
    {GameResult::BLACK_WIN_BY_FORFEIT, "BLACK_WIN_BY_FORFEIT", "BlackWinByForfeit"},
    {GameResult::WHITE_WIN_BY_FORFEIT, "WHITE_WIN_BY_FORFEIT", "WhiteWinByForfeit"},
    {GameResult::DRAW_BY_IMPASSE, "DRAW_BY_IMPASSE", "DrawByImpasse"},
    {GameResult::BLACK_WIN_BY_TRY_RULE, "BLACK_WIN_BY_TRY_RULE", "BlackWinByTryRule"},
    {GameResult::WHITE_WIN_BY_TRY_RULE, "WHITE_WIN_BY_TRY_RULE", "WhiteWinByTryRule"},
    {GameResult::BLACK_WIN_BY_ILLEGAL_MOVE, "BLACK_WIN_BY_ILLEGAL_MOVE", "BlackWinByIllegalMove"},
    {GameResult::WHITE_WIN_BY_ILLEGAL_MOVE, "WHITE_WIN_BY_ILLEGAL_MOVE", "WhiteWinByIllegalMove"},
    {GameResult::PAUSED, "PAUSED", "Paused"},
    {GameResult::BLACK_WIN_BY_TIMEOUT, "BLACK_WIN_BY_TIMEOUT", "BlackWinByTimeout"},
    {GameResult::WHITE_WIN_BY_TIMEOUT, "WHITE_WIN_BY_TIMEOUT", "WhiteWinByTimeout"},
}};

// Searches because the table is not in code order: BLACK_WIN_BY_TRY_RULE has value 20 but index
// 11. An unused code such as 14 gives nullptr.
constexpr const GameResultName* game_result_entry(GameResult r) {
    for (const auto& e : GAME_RESULTS)
        if (e.result == r) return &e;
    return nullptr;
}

// The range check comes before the cast, which would otherwise wrap 256 to 0 and report BLACK_WIN.
constexpr std::optional<GameResult> game_result_from_value(uint32_t v) {
    if (v > 0xFF || !game_result_entry(GameResult(v))) return std::nullopt;
    return GameResult(v);
}

// The code must be in GAME_RESULTS, as the entry is dereferenced unchecked; game_result_from_value
// returns only such codes.
constexpr std::string_view game_result_name(GameResult r) { return game_result_entry(r)->name; }
constexpr std::string_view game_result_debug_name(GameResult r) { return game_result_entry(r)->debug_name; }

// Case-insensitive in ASCII letters only; the empty text names nothing.
std::optional<GameResult> game_result_from_str(std::string_view text);

// Black wins sit at multiples of four, and each white counterpart is one higher, as with the
// timeouts 16 and 17.
constexpr bool is_black_win(GameResult r) {
    auto v = uint8_t(r);
    return v == 0 || v == 4 || v == 8 || v == 12 || v == 16 || v == 20;
}
constexpr bool is_white_win(GameResult r) {
    auto v = uint8_t(r);
    return v == 1 || v == 5 || v == 9 || v == 13 || v == 17 || v == 21;
}
constexpr bool is_win(GameResult r) { return is_black_win(r) || is_white_win(r); }
// The unused codes 14 and 18 would continue this step of four, so the draws are listed one by one.
// ERROR, INVALID and PAUSED are neither wins nor draws.
constexpr bool is_draw(GameResult r) {
    auto v = uint8_t(r);
    return v == 2 || v == 6 || v == 10;
}
constexpr bool is_win_by_declaration(GameResult r) {
    return r == GameResult::BLACK_WIN_BY_DECLARATION || r == GameResult::WHITE_WIN_BY_DECLARATION;
}

}  // namespace zelkor
