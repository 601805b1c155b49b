/*
 * Writes a game record as a compact binary game and reads a stream of such games back into
 * records. Writing replays the main line and emits a start position, four bytes per move, then an
 * outcome marker and a reason byte. Reading goes game by game: the bytes are first split into raw
 * fields by looking for the marker, then the moves are decoded and replayed on a Position shared
 * by the whole stream. The exact reason byte is also kept in the terminal's raw text, which takes
 * precedence over the result and kind when a record is written again.
 */
#include "records/formats/pack.h"

#include <array>
#include <string>
#include <vector>

#include "board/initial_positions.h"
#include "board/parser.h"
#include "board/position/huffman_coded_pos.h"
#include "board/position/position_code.h"
#include "records/replay.h"

namespace zelkor {

namespace {

// terminal_of puts this before the reason text and end_reason_from_raw looks for it, so a raw text
// without it is ignored and the reason comes from the result and kind instead.
constexpr std::string_view END_REASON_PREFIX = "pack:end_reason=";
// Keeps a score within the signed 16 bits it is stored in: an evaluation of 40000 is written as
// 32000, one of -40000 as -32000.
constexpr int SCORE_LIMIT = 32000;

// Read as a move, each marker has equal origin and destination (0x0081 is 1 to 1, 0x0102 is 2 to
// 2), which no real move has. That is how the end of the move list is recognised without a stored
// count. is_marker and split_game repeat these values and must change with them.
constexpr uint16_t MARKER_OF[] = {0x0000, 0x0081, 0x0102};  // by PackOutcome
constexpr std::string_view OUTCOME_NAMES[] = {"Draw", "BlackWin", "WhiteWin"};

struct EndReasonName {
    PackEndReason reason;
    std::string_view text;  // in terminal raw texts
    std::string_view name;  // in messages
    bool needs_win;         // only a won game ends this way
};

// Serves both directions, text to reason and reason to text. A byte absent from this table counts
// as reserved: it is kept as a number and accepted with any outcome. A new entry also needs its
// case in terminal_of, which otherwise treats it as unknown.
constexpr EndReasonName END_REASONS[] = {
    {PackEndReason::RESIGN, "resign", "Resign", true},
    {PackEndReason::REPETITION_DRAW, "draw", "RepetitionDraw", false},
    {PackEndReason::MAX_MOVES, "max_moves", "MaxMoves", false},
    {PackEndReason::INTERRUPT, "interrupt", "Interrupt", false},
    {PackEndReason::TIME_UP, "time_up", "TimeUp", true},
    {PackEndReason::ILLEGAL_MOVE, "illegal_move", "IllegalMove", true},
    {PackEndReason::REPETITION_CHECK, "repetition_check", "RepetitionCheck", true},
    {PackEndReason::WIN_CSA24, "win_csa24", "WinCsa24", true},
    {PackEndReason::DRAW_CSA24, "draw_csa24", "DrawCsa24", false},
    {PackEndReason::WIN_CSA27, "win_csa27", "WinCsa27", true},
    {PackEndReason::WIN_TRY_RULE, "win_try_rule", "WinTryRule", true},
};

// Null for a reserved byte.
const EndReasonName* end_reason_entry(PackEndReason r) {
    for (const EndReasonName& e : END_REASONS)
        if (e.reason == r) return &e;
    return nullptr;
}

std::string end_reason_name(PackEndReason r) {
    const EndReasonName* e = end_reason_entry(r);
    return e ? std::string(e->name) : "Reserved(" + std::to_string(unsigned(r)) + ")";
}

// Fills the digits from the right, so leading zeros stay: 0x0183 gives "0183".
std::string hex4(uint16_t v) {
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4) s[size_t(i)] = DIGITS[v & 15];
    return s;
}

// The pack form of a move and back; a pack move that is no move gives nothing.
uint16_t to_pack_move(Move m) {
    // Bits 0-6 hold the destination, 7-13 the origin and 14 the promotion. From square 20 to 11
    // with promotion gives 11 + 20 * 128 = 0x0A0B, plus 0x4000 = 0x4A0B. A drop's origin is 80
    // plus its piece type, which lies past the last square, 80, as long as the type is at least 1.
    unsigned origin = is_drop(m) ? 80 + drop_type(m) : from_sq(m);
    return uint16_t(to_sq(m) | (origin & 0x7F) << 7 | (is_promotion(m) ? 0x4000 : 0));
}

std::optional<Move> from_pack_move(uint16_t v) {
    unsigned to = v & 0x7F, origin = (v >> 7) & 0x7F;
    bool promotion = v & 0x4000;
    // Bit 15 is never set by to_pack_move, so a word with it is no move. Seven bits can also hold
    // destinations up to 127, beyond the board.
    if ((v & 0x8000) || to >= SQUARE_NB) return std::nullopt;
    // Only the ranges are checked here; whether the move is legal is left to Replay::apply.
    // Origins that pass this line are board squares, so origin - 80 below cannot wrap under zero.
    if (origin < SQUARE_NB) return promotion ? make_promotion(Square(origin), Square(to)) : make_move(Square(origin), Square(to));
    if (promotion || !is_hand_piece(origin - 80)) return std::nullopt;
    return make_drop(PieceType(origin - 80), Square(to));
}

bool is_marker(uint16_t v) { return v == 0x0000 || v == 0x0081 || v == 0x0102; }

PackError inconsistent(PackOutcome o, PackEndReason r) {
    return PackError(PackErrorKind::INCONSISTENT_OUTCOME, ErrorArg::word(OUTCOME_NAMES[size_t(o)]),
                     ErrorArg::word(end_reason_name(r)));
}

// Refuses only a draw whose reason needs a winner. A reserved reason has no table entry and
// passes.
bool consistent(PackOutcome o, PackEndReason r) {
    const EndReasonName* e = end_reason_entry(r);
    return o != PackOutcome::DRAW || !e || !e->needs_win;
}

// ---- From a record ----

// The end reason a terminal's raw text names after the prefix: a text name,
// or a byte in decimal with an optional "+".
std::optional<PackEndReason> end_reason_from_raw(const std::optional<std::string>& raw) {
    if (!raw || !raw->starts_with(END_REASON_PREFIX)) return std::nullopt;
    std::string_view rest = std::string_view(*raw).substr(END_REASON_PREFIX.size());
    // Names are compared before the sign is dropped, so "+7" is read as 7 but "+resign" gives
    // nothing.
    for (const EndReasonName& e : END_REASONS)
        if (rest == e.text) return e.reason;
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
        // Checked after each digit, so value stays small however long the text is: "256" stops at
        // its third digit, and no run of digits can overflow.
        if (value > 255) return std::nullopt;
    }
    return PackEndReason(value);
}

// Who won; nothing for a result that names no outcome. A paused game is a
// draw when it was interrupted, or when its terminal came from a pack stream
// (an interrupt or a reserved reason of a drawn game reads back that way).
std::optional<PackOutcome> outcome_of(const SpecialMoveRecord& t) {
    if (is_black_win(t.result)) return PackOutcome::BLACK_WIN;
    if (is_white_win(t.result)) return PackOutcome::WHITE_WIN;
    if (is_draw(t.result)) return PackOutcome::DRAW;
    if (t.result == GameResult::PAUSED && (t.kind == SpecialMoveKind::INTERRUPT || end_reason_from_raw(t.raw)))
        return PackOutcome::DRAW;
    return std::nullopt;
}

// Decides by the raw text first, then the result, then the kind. The raw text must lead because
// several reasons share one result and kind: REPETITION_CHECK reads back just like ILLEGAL_MOVE
// and only the text tells them apart.
PackEndReason end_reason_of(const SpecialMoveRecord& t, const GameRecordMetadata& metadata) {
    using R = PackEndReason;
    using K = SpecialMoveKind;
    if (auto r = end_reason_from_raw(t.raw)) return *r;
    switch (t.result) {
    case GameResult::DRAW_BY_REPETITION: return R::REPETITION_DRAW;
    case GameResult::DRAW_BY_MAX_PLIES: return R::MAX_MOVES;
    case GameResult::DRAW_BY_IMPASSE: return R::DRAW_CSA24;
    case GameResult::PAUSED: return R::INTERRUPT;
    case GameResult::BLACK_WIN_BY_ILLEGAL_MOVE:
    case GameResult::WHITE_WIN_BY_ILLEGAL_MOVE: return R::ILLEGAL_MOVE;
    case GameResult::BLACK_WIN_BY_TIMEOUT:
    case GameResult::WHITE_WIN_BY_TIMEOUT: return R::TIME_UP;
    case GameResult::BLACK_WIN_BY_TRY_RULE:
    case GameResult::WHITE_WIN_BY_TRY_RULE: return R::WIN_TRY_RULE;
    case GameResult::BLACK_WIN_BY_DECLARATION:
    case GameResult::WHITE_WIN_BY_DECLARATION: {
        // The kind outweighs the metadata. The 24-point rule is matched by prefix, so longer names
        // starting with it count too, while a missing or unrecognised rule ends as WIN_CSA27.
        if (t.kind == K::TRY) return R::WIN_TRY_RULE;
        const auto& rule = metadata.impasse_rule;
        if (rule && rule->starts_with("CSARule24")) return R::WIN_CSA24;
        if (rule && *rule == "TryRule") return R::WIN_TRY_RULE;
        return R::WIN_CSA27;
    }
    default: break;
    }
    switch (t.kind) {
    case K::INTERRUPT: return R::INTERRUPT;
    case K::MAX_MOVES: return R::MAX_MOVES;
    case K::IMPASSE: return R::DRAW_CSA24;
    case K::REPETITION_DRAW: return R::REPETITION_DRAW;
    case K::TIMEOUT: return R::TIME_UP;
    case K::FOUL_WIN:
    case K::FOUL_LOSE: return R::ILLEGAL_MOVE;
    case K::ENTERING_OF_KING: return R::WIN_CSA27;
    case K::TRY: return R::WIN_TRY_RULE;
    // A drawn outcome that arrives here gets RESIGN, which needs a winner, so write_game then
    // returns INCONSISTENT_OUTCOME.
    default: return R::RESIGN;  // RESIGN, DRAW, MATE, NO_MATE, the defaults, UNKNOWN
    }
}

// Appends as it goes, so a failure midway leaves part of a game in out; append_pack_game removes
// it.
std::optional<PackError> write_game(const GameRecord& record, ByteWriter& out) {
    const SpecialMoveRecord* terminal = record.main_terminal();
    if (!terminal) return PackError(PackErrorKind::NO_TERMINAL);

    Replay replay;
    Position& pos = replay.position();
    if (auto e = pos.set_sfen(record.init_position_sfen())) return PackError(PackErrorKind::START_POSITION, nested(*e));
    // Compares the position's own sfen rather than the record's text, so the short one-byte start
    // depends on the position as parsed.
    if (pos.sfen() == STARTPOS_SFEN) {
        out.put(uint8_t(1));
    } else {
        PositionBytes hcp;
        if (auto e = to_huffman_coded_pos(pos, hcp)) return PackError(PackErrorKind::UNENCODABLE_START, nested(*e));
        // split_game expects this order after a zero byte: 32 bytes of position, then a 16-bit
        // move number.
        out.put(uint8_t(0));
        out.put_bytes(hcp);
        out.put(pos.game_ply());
    }

    // Counts moves, not nodes: a node without a move is skipped and does not advance the index
    // reported in errors.
    uint32_t index = 0;
    for (NodeId node = record.first_child(GameRecord::root_node_id()); node != NO_NODE; node = record.first_child(node)) {
        const MoveRecord* move = record.node_move(node);
        if (!move) continue;
        std::optional<EngineScore> eval = move->eval();
        if (!eval) return PackError(PackErrorKind::MISSING_EVAL, index);
        int score = std::clamp<int>(eval->value, -SCORE_LIMIT, SCORE_LIMIT);
        // Packed before the replay so that an illegal move can still be named in the error.
        uint16_t packed = to_pack_move(move->move());
        if (!replay.apply(move->move()))
            return PackError(PackErrorKind::ILLEGAL_MOVE, index, ErrorArg::word(hex4(packed)), pos.sfen());
        // The move takes the low 16 bits and the score the high 16 in two's complement, so -100 is
        // stored as 0xFF9C. The reader expects the move in the first two bytes and the score in
        // the next two.
        out.put(uint32_t(packed | uint32_t(uint16_t(score)) << 16));
        ++index;
    }

    std::optional<PackOutcome> outcome = outcome_of(*terminal);
    if (!outcome) return PackError(PackErrorKind::NO_TERMINAL);
    PackEndReason reason = end_reason_of(*terminal, record.metadata);
    // A reader refuses a win-only reason on a drawn game; so does the writer.
    if (!consistent(*outcome, reason)) return inconsistent(*outcome, reason);
    out.put(MARKER_OF[size_t(*outcome)]);
    out.put(uint8_t(reason));
    return std::nullopt;
}

// ---- From bytes ----

// One game's fields as they stand in the stream, before any replay.
struct RawGame {
    // Empty for the standard start, in which case move_number is not used. This span and moves
    // point into the caller's bytes, which must outlive the game.
    std::optional<std::span<const uint8_t>> hcp;
    uint16_t move_number = 1;
    std::span<const uint8_t> moves;  // 4 bytes each
    PackOutcome outcome = PackOutcome::DRAW;
    PackEndReason reason = PackEndReason::RESIGN;
};

std::optional<PackError> split_game(ByteReader& in, RawGame& game) {
    const PackError truncated(PackErrorKind::TRUNCATED);
    // Dereferenced without a test: the caller must have made sure at least one byte is left, as
    // read_pack does with at_end.
    uint8_t state = *in.read<uint8_t>();
    if (state == 0) {
        game.hcp = in.take(32);
        auto number = in.read<uint16_t>();
        if (!game.hcp || !number) return truncated;
        game.move_number = *number;
    } else if (state != 1) {
        return PackError(PackErrorKind::INVALID_START_STATE, unsigned(state));
    }
    // A copy of the reader stays at the first move while in runs ahead to find the marker; the
    // moves are then taken from the copy in one piece.
    ByteReader moves = in;
    size_t count = 0;
    for (;;) {
        auto v = in.read<uint16_t>();
        if (!v) return truncated;
        // Must come before the equality test below, since the markers themselves have equal
        // halves. Any other such word is refused: 0x0183 would be a move from 3 to 3.
        if (is_marker(*v)) {
            game.outcome = PackOutcome(*v == 0 ? 0 : *v == 0x0081 ? 1 : 2);
            break;
        }
        if ((*v & 0x7F) == ((*v >> 7) & 0x7F)) return PackError(PackErrorKind::INVALID_TERMINAL_MARKER, ErrorArg::word(hex4(*v)));
        if (!in.skip(2)) return truncated;
        ++count;
    }
    // Cannot fail: in has already passed over these 4 * count bytes.
    game.moves = *moves.take(4 * count);
    auto reason = in.read<uint8_t>();
    if (!reason) return truncated;
    game.reason = PackEndReason(*reason);
    return std::nullopt;
}

SpecialMoveRecord terminal_of(PackEndReason reason, PackOutcome outcome) {
    using R = PackEndReason;
    using K = SpecialMoveKind;
    // Anything but a black win counts as white's here, a draw included, so decode_game calls
    // consistent first to keep win-only reasons off drawn games.
    auto by_winner = [&](GameResult black, GameResult white) {
        return outcome == PackOutcome::BLACK_WIN ? black : white;
    };
    SpecialMoveRecord t;
    switch (reason) {
    case R::RESIGN: t = {.kind = K::RESIGN, .result = by_winner(GameResult::BLACK_WIN, GameResult::WHITE_WIN)}; break;
    case R::REPETITION_DRAW: t = {.kind = K::REPETITION_DRAW, .result = GameResult::DRAW_BY_REPETITION}; break;
    case R::MAX_MOVES: t = {.kind = K::MAX_MOVES, .result = GameResult::DRAW_BY_MAX_PLIES}; break;
    case R::INTERRUPT: t = {.kind = K::INTERRUPT, .result = GameResult::PAUSED}; break;
    case R::TIME_UP:
        t = {.kind = K::TIMEOUT,
             .result = by_winner(GameResult::BLACK_WIN_BY_TIMEOUT, GameResult::WHITE_WIN_BY_TIMEOUT)};
        break;
    case R::ILLEGAL_MOVE:
    case R::REPETITION_CHECK:
        t = {.kind = K::FOUL_LOSE,
             .result = by_winner(GameResult::BLACK_WIN_BY_ILLEGAL_MOVE, GameResult::WHITE_WIN_BY_ILLEGAL_MOVE)};
        break;
    case R::WIN_CSA24:
    case R::WIN_CSA27:
        t = {.kind = K::ENTERING_OF_KING,
             .result = by_winner(GameResult::BLACK_WIN_BY_DECLARATION, GameResult::WHITE_WIN_BY_DECLARATION)};
        break;
    case R::DRAW_CSA24: t = {.kind = K::IMPASSE, .result = GameResult::DRAW_BY_IMPASSE}; break;
    case R::WIN_TRY_RULE:
        t = {.kind = K::TRY, .result = by_winner(GameResult::BLACK_WIN_BY_TRY_RULE, GameResult::WHITE_WIN_BY_TRY_RULE)};
        break;
    default:
        t = {.kind = K::UNKNOWN,
             .result = outcome == PackOutcome::DRAW ? GameResult::PAUSED
                                                    : by_winner(GameResult::BLACK_WIN, GameResult::WHITE_WIN),
             .unknown_name = "PACK_RESERVED_" + std::to_string(unsigned(reason))};
        break;
    }
    // Set after the switch because each case replaces the whole of t. A named reason gives its
    // text, a reserved byte 200 gives "pack:end_reason=200".
    t.raw = std::string(END_REASON_PREFIX) + pack_end_reason_text(reason);
    return t;
}

// Recorded in the metadata of a decoded game, where end_reason_of consults it for a win by
// declaration if the raw text names no reason.
std::optional<std::string> impasse_rule_of(PackEndReason reason) {
    switch (reason) {
    case PackEndReason::WIN_CSA24:
    case PackEndReason::DRAW_CSA24: return "CSARule24";
    case PackEndReason::WIN_CSA27: return "CSARule27";
    case PackEndReason::WIN_TRY_RULE: return "TryRule";
    default: return std::nullopt;
    }
}

// The even-game start, parsed once: most games of a stream start there.
const PositionState& startpos_state() {
    static const PositionState state = [] {
        PositionState s;
        (void)parse_sfen(STARTPOS_SFEN, s);
        return s;
    }();
    return state;
}

std::optional<PackError> decode_game(const RawGame& game, Replay& replay, std::optional<GameRecord>& out) {
    Position& pos = replay.position();
    if (game.hcp) {
        if (auto e = set_huffman_coded_pos(pos, game.hcp->data(), game.move_number))
            return PackError(PackErrorKind::START_POSITION, nested(*e));
        // The codes can describe more pieces than a game has; no writer could
        // write such a start back.
        if (auto e = decoded_position_encode_error(pos)) return PackError(PackErrorKind::UNENCODABLE_START, nested(*e));
    } else {
        (void)pos.set_position_state(startpos_state());
    }
    // Taken before the moves are replayed, since they change pos.
    std::string start_sfen = game.hcp ? pos.sfen() : std::string(STARTPOS_SFEN);

    size_t count = game.moves.size() / 4;
    std::vector<MoveRecord> moves;
    moves.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Each entry is four bytes: the move at offset 0 and its signed score at offset 2.
        uint16_t raw = load_le<uint16_t>(game.moves.data() + 4 * i);
        int16_t score = load_le<int16_t>(game.moves.data() + 4 * i + 2);
        std::optional<Move> m = from_pack_move(raw);
        if (!m) return PackError(PackErrorKind::INVALID_MOVE, i, ErrorArg::word(hex4(raw)));
        if (!replay.apply(*m)) return PackError(PackErrorKind::ILLEGAL_MOVE, i, ErrorArg::word(hex4(raw)), pos.sfen());
        moves.emplace_back(*m, EngineScore{score});
    }
    // Checked after the moves, so a bad move is reported ahead of a mismatched ending, and before
    // terminal_of, which relies on it.
    if (!consistent(game.outcome, game.reason)) return inconsistent(game.outcome, game.reason);
    out = GameRecord::from_main_line(std::move(start_sfen), std::move(moves), terminal_of(game.reason, game.outcome));
    out->metadata.impasse_rule = impasse_rule_of(game.reason);
    return std::nullopt;
}

}  // namespace

std::string pack_end_reason_text(PackEndReason reason) {
    const EndReasonName* e = end_reason_entry(reason);
    return e ? std::string(e->text) : std::to_string(unsigned(reason));
}

std::optional<PackError> append_pack_game(const GameRecord& record, ByteWriter& out) {
    // On failure out is cut back to this size, so games appended earlier remain and no partial
    // game follows them.
    size_t start = out.size();
    auto e = write_game(record, out);
    if (e) out.truncate(start);
    return e;
}

// Hands over each game as soon as it is decoded, so the games before a faulty one have already
// reached on_game when the error returns. Empty input succeeds without a call.
std::optional<PackError> read_pack(std::span<const uint8_t> bytes, const std::function<bool(GameRecord&&)>& on_game) {
    ByteReader in(bytes);
    // Shared by all games; decode_game sets its position afresh before replaying each one.
    Replay replay;
    while (!in.at_end()) {
        RawGame game;
        if (auto e = split_game(in, game)) return e;
        std::optional<GameRecord> record;
        if (auto e = decode_game(game, replay, record)) return e;
        // A false answer ends the reading early as a success, and the remaining bytes are not
        // examined.
        if (!on_game(std::move(*record))) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zelkor
