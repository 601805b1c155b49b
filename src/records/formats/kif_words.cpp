#include "records/formats/kif_words.h"

#include <array>
#include <vector>

#include "board/initial_positions.h"
#include "common/number.h"
#include "common/text.h"

namespace zelkor {

namespace {

struct Handicap {
    std::string_view name, sfen;
};

// Beyond the positions every program knows, the seven-piece handicaps:
// six pieces and the silver on the giver's left (file 3) or right (file 7).
constexpr std::array<Handicap, 2> EXTRA_HANDICAPS = {{
    {"左七枚落ち", "2sgkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"右七枚落ち", "3gkgs2/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
}};

// How a terminal's result follows from the side to move when it is read.
enum class Outcome : uint8_t { FIXED, MOVER_WINS, MOVER_LOSES };

struct TerminalWord {
    std::string_view word;
    SpecialMoveKind kind;
    Outcome outcome;
    GameResult result;  // FIXED: the result; otherwise black's winning result of the family
};

using K = SpecialMoveKind;
using R = GameResult;

// The first word of each kind is the one writers use.
constexpr TerminalWord TERMINAL_WORDS[] = {
    {"中断", K::INTERRUPT, Outcome::FIXED, R::PAUSED},
    {"投了", K::RESIGN, Outcome::MOVER_LOSES, R::BLACK_WIN},
    {"最大手数", K::MAX_MOVES, Outcome::FIXED, R::DRAW_BY_MAX_PLIES},
    {"持将棋", K::IMPASSE, Outcome::FIXED, R::DRAW_BY_IMPASSE},
    {"引き分け", K::DRAW, Outcome::FIXED, R::DRAW_BY_IMPASSE},
    {"千日手", K::REPETITION_DRAW, Outcome::FIXED, R::DRAW_BY_REPETITION},
    {"詰み", K::MATE, Outcome::MOVER_LOSES, R::BLACK_WIN},
    {"詰", K::MATE, Outcome::MOVER_LOSES, R::BLACK_WIN},
    {"不詰", K::NO_MATE, Outcome::FIXED, R::PAUSED},
    {"切れ負け", K::TIMEOUT, Outcome::MOVER_LOSES, R::BLACK_WIN_BY_TIMEOUT},
    {"反則勝ち", K::FOUL_WIN, Outcome::MOVER_WINS, R::BLACK_WIN_BY_ILLEGAL_MOVE},
    {"反則負け", K::FOUL_LOSE, Outcome::MOVER_LOSES, R::BLACK_WIN_BY_ILLEGAL_MOVE},
    {"入玉勝ち", K::ENTERING_OF_KING, Outcome::MOVER_WINS, R::BLACK_WIN_BY_DECLARATION},
    {"入玉宣言", K::ENTERING_OF_KING, Outcome::MOVER_WINS, R::BLACK_WIN_BY_DECLARATION},
    {"不戦勝", K::WIN_BY_DEFAULT, Outcome::MOVER_WINS, R::BLACK_WIN_BY_FORFEIT},
    {"不戦敗", K::LOSE_BY_DEFAULT, Outcome::MOVER_LOSES, R::BLACK_WIN_BY_FORFEIT},
    {"トライ", K::TRY, Outcome::FIXED, R::PAUSED},
};

// Black's and white's results of one family sit next to each other.
constexpr GameResult winner_result(GameResult black_result, Color winner) {
    return GameResult(uint8_t(black_result) + (winner == WHITE ? 1 : 0));
}

SpecialMoveRecord terminal_of(const TerminalWord& w, Color mover) {
    GameResult result = w.result;
    if (w.outcome == Outcome::MOVER_WINS) result = winner_result(w.result, mover);
    if (w.outcome == Outcome::MOVER_LOSES) result = winner_result(w.result, ~mover);
    return SpecialMoveRecord{.kind = w.kind, .result = result};
}

const TerminalWord* find_word(std::string_view word) {
    for (const auto& w : TERMINAL_WORDS)
        if (w.word == word) return &w;
    return nullptr;
}

// The side a closing sentence names: 先手 or 下手 for black, 後手 or 上手
// for white.
std::optional<Color> named_side(std::string_view text) {
    if (text.find("先手") != std::string_view::npos || text.find("下手") != std::string_view::npos) return BLACK;
    if (text.find("後手") != std::string_view::npos || text.find("上手") != std::string_view::npos) return WHITE;
    return std::nullopt;
}

constexpr std::string_view side_name(Color c) { return c == WHITE ? "後手" : "先手"; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The separator that ends just before `end`, by its length; 0 for none.
size_t time_separator_before(std::string_view text, size_t end) {
    char last = text[end - 1];
    if (last == ':' || last == ' ') return 1;
    // "：" ends in 9A, the ideographic space in 80.
    if ((last == '\x9A' || last == '\x80') && end >= 3) {
        std::string_view last = text.substr(end - 3, 3);
        if (last == "：" || last == "\u3000") return 3;
    }
    return 0;
}

// Numbers from the last: each weighs 60 times the one after it.
class TimeWeigher {
public:
    // Adds the next number from the last; false once the total is too
    // large for 32-bit milliseconds.
    bool add(uint32_t value) {
        any_ = true;
        if (value != 0) {
            if (weight_ > LIMIT / 1000) return false;
            total_ += uint64_t(value) * weight_;
            if (total_ > LIMIT / 1000) return false;
        }
        // Past the limit only zeros may follow; the weight stops growing there.
        weight_ = weight_ > LIMIT ? weight_ : weight_ * 60;
        return true;
    }
    KifTime time() const {
        if (!any_) return {};
        return {.ok = true, .ms = uint32_t(total_ * 1000)};
    }

private:
    static constexpr uint64_t LIMIT = UINT32_MAX;
    uint64_t total_ = 0, weight_ = 1;
    bool any_ = false;
};

// The form nearly every time takes, digits between single colons ("0:01",
// "00:00:07"), read in one pass from the left; nothing for any other text.
std::optional<KifTime> weigh_colon_time(std::string_view text) {
    uint32_t numbers[4];
    size_t count = 0, digits = 0;
    uint32_t value = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 9) return std::nullopt;
            value = value * 10 + uint32_t(c - '0');
        } else if (c == ':' && digits != 0 && count < 3) {
            numbers[count++] = value;
            value = 0;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    numbers[count++] = value;
    TimeWeigher weigher;
    while (count > 0)
        if (!weigher.add(numbers[--count])) return KifTime{.ok = false};
    return weigher.time();
}

// Pieces that are not numbers are passed over. The pieces are taken from the
// end, so that a number's weight is known when it is read.
KifTime weigh_time_pieces(std::string_view text) {
    if (auto t = weigh_colon_time(text)) return *t;
    TimeWeigher weigher;
    size_t end = text.size();
    while (true) {
        size_t start = end, separator = 0;
        while (start > 0 && (separator = time_separator_before(text, start)) == 0) --start;
        std::string_view piece = text.substr(start, end - start);
        uint32_t value;
        if (!piece.empty() && !parse_int_kind(piece, value) && !weigher.add(value)) return {.ok = false};
        if (start == 0) break;
        end = start - separator;
    }
    return weigher.time();
}

}  // namespace

std::optional<std::string_view> handicap_sfen(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (const auto& p : INITIAL_POSITIONS)
        if (p.name == name) return p.sfen;
    for (const auto& h : EXTRA_HANDICAPS)
        if (h.name == name) return h.sfen;
    return std::nullopt;
}

std::optional<std::string_view> handicap_name(std::string_view sfen) {
    auto known = initial_position_from_sfen(sfen);
    if (known != InitialPosition::OTHER && known != InitialPosition::EMPTY) return initial_position_name(known);
    for (const auto& h : EXTRA_HANDICAPS)
        if (h.sfen == sfen) return h.name;
    return std::nullopt;
}

SpecialMoveRecord terminal_from_kif_word(std::string_view word, Color mover) {
    if (const TerminalWord* w = find_word(word)) return terminal_of(*w, mover);
    return SpecialMoveRecord{.kind = K::UNKNOWN, .result = R::PAUSED, .unknown_name = std::string(word)};
}

std::string_view kif_terminal_word(const SpecialMoveRecord& terminal) {
    if (terminal.kind == K::UNKNOWN) return terminal.unknown_name;
    for (const auto& w : TERMINAL_WORDS)
        if (w.kind == terminal.kind) return w.word;
    return terminal.unknown_name;
}

bool is_open_bracket(std::string_view s, size_t i) { return s[i] == '(' || s.substr(i).starts_with("（"); }

std::string_view leading_terminal_word(std::string_view text) {
    size_t end = 0;
    while (end < text.size()) {
        char32_t c;
        const int len = utf8_decode(text, end, c);
        if (is_unicode_space(c) || is_open_bracket(text, end)) break;
        end += size_t(len);
    }
    return text.substr(0, end);
}

std::optional<SpecialMoveRecord> terminal_from_kif_summary(std::string_view line, Color mover) {
    if (!line.starts_with("まで")) return std::nullopt;
    std::string_view text = line.substr(6);
    auto side = named_side(text);
    auto by_side = [&](std::string_view word, Color winner) {
        const TerminalWord& w = *find_word(word);
        return SpecialMoveRecord{.kind = w.kind, .result = winner_result(w.result, winner)};
    };
    if (contains(text, "時間切れ") && side) return by_side("切れ負け", *side);
    for (std::string_view word : {"千日手", "最大手数", "持将棋", "中断"})
        if (contains(text, word)) return terminal_of(*find_word(word), mover);
    if ((contains(text, "入玉宣言") || contains(text, "入玉勝ち")) && side) return by_side("入玉勝ち", *side);
    if (contains(text, "反則勝ち") && side) return by_side("反則勝ち", *side);
    if (contains(text, "反則負け") && side) return by_side("反則負け", ~*side);
    if (contains(text, "不詰")) return terminal_of(*find_word("不詰"), mover);
    if (contains(text, "不戦勝") && side) return by_side("不戦勝", *side);
    if (contains(text, "不戦敗") && side) return by_side("不戦敗", ~*side);
    for (std::string_view word : {"トライ", "引き分け"})
        if (contains(text, word)) return terminal_of(*find_word(word), mover);
    if (text.ends_with("詰") || contains(text, "詰み")) return terminal_of(*find_word("詰み"), mover);
    if (contains(text, "勝ち") && side) return by_side("投了", *side);
    // Any other ending after "…手で" is kept under its own name (封じ手),
    // a word as a terminal's move line would hold it.
    size_t at = text.find("手で");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view word = leading_terminal_word(trim_unicode_space_start(text.substr(at + 6)));
    if (word.empty()) return std::nullopt;
    return terminal_from_kif_word(word, mover);
}

std::string format_kif_summary(const SpecialMoveRecord& terminal, Color mover, uint64_t plies) {
    std::string s = "まで" + std::to_string(plies) + "手で";
    // The side to move names the sides, unless the record's result names a
    // winner: a file may say so against the parity of its moves, and what
    // the record holds must read back.
    Color acting = mover;
    bool winner_acts = terminal.kind != K::FOUL_LOSE && terminal.kind != K::LOSE_BY_DEFAULT;
    bool side_to_move_loses = terminal.kind == K::RESIGN || terminal.kind == K::TIMEOUT;
    if (is_black_win(terminal.result) || is_white_win(terminal.result)) {
        Color winner = is_black_win(terminal.result) ? BLACK : WHITE;
        acting = side_to_move_loses ? ~winner : winner_acts ? winner : ~winner;
    }
    std::string_view a = side_name(acting), b = side_name(~acting);
    auto side_and = [&](std::string_view side, std::string_view word) {
        s += side;
        s += "の";
        s += word;
    };
    switch (terminal.kind) {
    case K::RESIGN: side_and(b, "勝ち"); break;
    case K::TIMEOUT: s += "時間切れにより"; side_and(b, "勝ち"); break;
    case K::FOUL_WIN: side_and(a, "反則勝ち"); break;
    case K::FOUL_LOSE: side_and(a, "反則負け"); break;
    case K::ENTERING_OF_KING: side_and(a, "入玉勝ち"); break;
    case K::WIN_BY_DEFAULT: side_and(a, "不戦勝"); break;
    case K::LOSE_BY_DEFAULT: side_and(a, "不戦敗"); break;
    case K::TRY: side_and(a, "トライ"); break;
    default: s += kif_terminal_word(terminal); break;
    }
    return s;
}

KifTime parse_kif_time_text(std::string_view text) { return weigh_time_pieces(text); }

KifTime parse_kif_time_line(std::string_view line) {
    size_t at = line.find("消費時間");
    if (at != std::string_view::npos) line.remove_prefix(at + std::string_view("消費時間").size());
    KifTime t = weigh_time_pieces(line);
    if (t.ms == 0u) t.ms.reset();
    return t;
}

}  // namespace zelkor
