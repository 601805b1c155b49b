/*
 * Translates between marker statements and terminal records in both directions. Reading looks the
 * marker up in a table and turns the stored black-win result into the winner that follows from the
 * side to move. Writing picks a candidate marker and runs it back through the reader, so the
 * reader alone decides what a marker means. When no candidate reads back exactly, the writer
 * settles for one that keeps the winner or the result. Both directions need the side to move after
 * the last move.
 */
#include "records/formats/csa_terminal.h"

#include "common/text.h"

namespace zelkor {

namespace {

enum class Outcome : uint8_t { NONE, SIDE_WINS, SIDE_LOSES, DRAW };

struct MarkerEntry {
    std::string_view marker;
    SpecialMoveKind kind;
    GameResult result;  // the black-wins form for decisive outcomes
};

// Decisive entries hold the result of a black win; the white form is one more.
constexpr MarkerEntry MARKERS[] = {
    {"%CHUDAN", SpecialMoveKind::INTERRUPT, GameResult::PAUSED},
    {"%TORYO", SpecialMoveKind::RESIGN, GameResult::BLACK_WIN},
    {"%MAX_MOVES", SpecialMoveKind::MAX_MOVES, GameResult::DRAW_BY_MAX_PLIES},
    {"%JISHOGI", SpecialMoveKind::IMPASSE, GameResult::DRAW_BY_IMPASSE},
    {"%HIKIWAKE", SpecialMoveKind::DRAW, GameResult::DRAW_BY_IMPASSE},
    {"%SENNICHITE", SpecialMoveKind::REPETITION_DRAW, GameResult::DRAW_BY_REPETITION},
    {"%TSUMI", SpecialMoveKind::MATE, GameResult::BLACK_WIN},
    {"%FUZUMI", SpecialMoveKind::NO_MATE, GameResult::PAUSED},
    {"%TIME_UP", SpecialMoveKind::TIMEOUT, GameResult::BLACK_WIN_BY_TIMEOUT},
    {"%ILLEGAL_MOVE", SpecialMoveKind::FOUL_LOSE, GameResult::BLACK_WIN_BY_ILLEGAL_MOVE},
    {"%KACHI", SpecialMoveKind::ENTERING_OF_KING, GameResult::BLACK_WIN_BY_DECLARATION},
};

// Depends on each white result directly following its black form in GameResult, so reordering that
// enum breaks this. Pass a black win only: adding one to a draw would give an unrelated result.
constexpr GameResult win_for(Color winner, GameResult black_form) {
    return GameResult(uint8_t(black_form) + (winner == WHITE ? 1 : 0));
}

bool judged_illegal(std::optional<std::string_view> comment) {
    if (!comment) return false;
    std::string_view rest = *comment, line;
    // The verdict may stand on any line of the comment, and only the start of that line is
    // compared, so a reason after it does not matter.
    while (next_line(rest, line))
        if (trim_unicode_space(line).starts_with("summary:illegal kachi")) return true;
    return false;
}

// The side a decisive result names as the loser.
std::optional<Color> loser_of(GameResult r) {
    if (is_black_win(r)) return WHITE;
    if (is_white_win(r)) return BLACK;
    return std::nullopt;
}

// The raw text is left out on purpose: a marker that was read back carries itself as raw, which
// may differ from the raw text of the record being written.
bool same_terminal(const SpecialMoveRecord& a, const SpecialMoveRecord& b) {
    return a.kind == b.kind && a.result == b.result && a.unknown_name == b.unknown_name;
}

std::string_view kind_marker(SpecialMoveKind k) {
    switch (k) {
    case SpecialMoveKind::INTERRUPT: return "%CHUDAN";
    case SpecialMoveKind::RESIGN: return "%TORYO";
    case SpecialMoveKind::MAX_MOVES: return "%MAX_MOVES";
    case SpecialMoveKind::IMPASSE: return "%JISHOGI";
    case SpecialMoveKind::DRAW: return "%HIKIWAKE";
    case SpecialMoveKind::REPETITION_DRAW: return "%SENNICHITE";
    case SpecialMoveKind::MATE: return "%TSUMI";
    case SpecialMoveKind::NO_MATE: return "%FUZUMI";
    case SpecialMoveKind::TIMEOUT: return "%TIME_UP";
    // These four share a marker, but it reads back as ENTERING_OF_KING; the other three fail the
    // exact check and depend on the winner check in csa_terminal_marker.
    case SpecialMoveKind::ENTERING_OF_KING:
    case SpecialMoveKind::WIN_BY_DEFAULT:
    case SpecialMoveKind::LOSE_BY_DEFAULT:
    case SpecialMoveKind::TRY: return "%KACHI";
    default: return {};
    }
}

std::string_view illegal_action(Color culprit) { return culprit == BLACK ? "%+ILLEGAL_ACTION" : "%-ILLEGAL_ACTION"; }

// A marker must stay one statement: no line break, no comma, no space at
// either end.
std::string one_statement(std::string_view text) {
    std::string s(text);
    // Replacing comes before trimming, so a break or comma at either end becomes a space and is
    // then removed.
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == ',') c = ' ';
    return std::string(trim_unicode_space(s));
}

}  // namespace

SpecialMoveRecord csa_terminal(std::string_view marker, Color side, std::optional<std::string_view> comment) {
    SpecialMoveRecord t{.raw = std::string(marker)};
    for (const MarkerEntry& e : MARKERS) {
        if (e.marker != marker) continue;
        t.kind = e.kind;
        t.result = e.result;
        if (is_black_win(e.result)) {
            // Only a declaration is won by the side to move; the other decisive markers are lost
            // by it. With BLACK to move, "%TORYO" gives WHITE_WIN and "%KACHI" gives
            // BLACK_WIN_BY_DECLARATION.
            bool side_wins = e.kind == SpecialMoveKind::ENTERING_OF_KING;
            if (side_wins && judged_illegal(comment)) {
                t.kind = SpecialMoveKind::FOUL_LOSE;
                t.result = win_for(~side, GameResult::BLACK_WIN_BY_ILLEGAL_MOVE);
            } else {
                t.result = win_for(side_wins ? side : ~side, e.result);
            }
        }
        return t;
    }
    if (marker == "%+ILLEGAL_ACTION" || marker == "%-ILLEGAL_ACTION") {
        Color culprit = marker[1] == '+' ? BLACK : WHITE;
        // The kind is relative to the side to move, the result is not. "%-ILLEGAL_ACTION" with
        // BLACK to move gives FOUL_WIN and BLACK_WIN_BY_ILLEGAL_MOVE.
        t.kind = culprit == side ? SpecialMoveKind::FOUL_LOSE : SpecialMoveKind::FOUL_WIN;
        t.result = win_for(~culprit, GameResult::BLACK_WIN_BY_ILLEGAL_MOVE);
        return t;
    }
    if (marker == "%ERROR") {
        t.kind = SpecialMoveKind::UNKNOWN;
        t.unknown_name = "ERROR";
        t.result = GameResult::ERROR;
        return t;
    }
    // All leading percent signs are dropped from the name; a marker with nothing else gets an
    // empty name.
    size_t name = marker.find_first_not_of('%');
    t.kind = SpecialMoveKind::UNKNOWN;
    t.unknown_name = name == std::string_view::npos ? "" : std::string(marker.substr(name));
    t.result = GameResult::PAUSED;
    return t;
}

std::string csa_terminal_marker(const SpecialMoveRecord& t, Color side) {
    std::optional<std::string_view> comment;
    if (t.comment) comment = *t.comment;
    auto reads_back = [&](std::string_view m) { return same_terminal(csa_terminal(m, side, comment), t); };

    // The raw marker is used only while it still agrees with the kind and result, so a record
    // changed after reading does not write its old ending.
    if (t.raw && t.raw->starts_with('%') && one_statement(*t.raw) == *t.raw && reads_back(*t.raw)) return *t.raw;

    std::optional<Color> loser = loser_of(t.result);
    std::string marker;
    if (t.kind == SpecialMoveKind::FOUL_WIN || t.kind == SpecialMoveKind::FOUL_LOSE) {
        // The result decides who fouled; the kind is consulted only when the result names no
        // loser.
        Color culprit = loser.value_or(t.kind == SpecialMoveKind::FOUL_LOSE ? side : ~side);
        marker = culprit == side ? "%ILLEGAL_MOVE" : illegal_action(culprit);
    } else if (t.kind == SpecialMoveKind::UNKNOWN) {
        marker = '%';
        marker += one_statement(t.unknown_name);
    } else {
        marker = kind_marker(t.kind);
    }
    if (reads_back(marker)) return marker;
    // No marker says this terminal exactly (a forfeit, a try or a result at
    // odds with its kind). A decisive result keeps its winner, which the
    // sign of an illegal action names whoever is to move; another result
    // keeps itself where a marker has it.
    GameResult got = csa_terminal(marker, side, comment).result;
    // A try won by BLACK, with BLACK to move, keeps "%KACHI" because the winner agrees. A
    // LOSE_BY_DEFAULT lost by BLACK there would read as a black win, so it becomes
    // "%+ILLEGAL_ACTION".
    if (loser) return loser_of(got) == loser ? marker : std::string(illegal_action(*loser));
    if (got == t.result) return marker;
    // Only results without a loser get here. An UNKNOWN terminal named "TORYO" with PAUSED would
    // read back as a resignation, so it is written as "%CHUDAN".
    switch (t.result) {
    case GameResult::DRAW_BY_REPETITION: return "%SENNICHITE";
    case GameResult::DRAW_BY_MAX_PLIES: return "%MAX_MOVES";
    case GameResult::DRAW_BY_IMPASSE: return "%JISHOGI";
    case GameResult::PAUSED: return "%CHUDAN";
    case GameResult::ERROR: return "%ERROR";
    default: return marker;
    }
}

}  // namespace zelkor
