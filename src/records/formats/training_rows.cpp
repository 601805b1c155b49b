/*
 * Turns game records into fixed-size training rows by replaying main lines and encoding the
 * positions before the wanted side's moves. append_file_rows reads the file in its format and
 * passes its games to append_game_rows, which filters, replays and appends to the shared
 * TrainingRows. Both hold a Rollback on that output, so a return without keep() undoes rows and
 * counters alike. The two nest: a game kept by the inner one still goes when the outer one rolls
 * back.
 */
#include "records/formats/training_rows.h"

#include <cstring>
#include <span>

#include "board/position/huffman_coded_pos.h"
#include "board/position/packed_sfen.h"
#include "records/formats/csa_reader.h"
#include "records/formats/kif.h"
#include "records/formats/pack.h"
#include "records/formats/sbinpack.h"
#include "records/formats/training_records.h"
#include "records/replay.h"
#include "types/apery_move.h"

namespace zelkor {

namespace {

using K = TrainingRowsErrorKind;

// With WINNER, a draw or a missing terminal (passed in as INVALID) matches neither side, so such a
// game yields no rows yet is not counted as skipped.
bool side_wanted(RowSide side, Color to_move, GameResult result) {
    switch (side) {
    case RowSide::BOTH: return true;
    case RowSide::BLACK: return to_move == BLACK;
    case RowSide::WHITE: return to_move == WHITE;
    case RowSide::WINNER: return to_move == BLACK ? is_black_win(result) : is_white_win(result);
    }
    return false;
}

// ERROR, INVALID and PAUSED have no outcome. BLACK_WIN_BY_TIMEOUT (16), for example, gives 1.
std::optional<int8_t> hcpe_outcome(GameResult r) {
    if (is_black_win(r)) return int8_t(1);
    if (is_white_win(r)) return int8_t(2);
    if (is_draw(r)) return int8_t(0);
    return std::nullopt;
}

// Puts `out` back as it was at construction unless kept.
class Rollback {
public:
    explicit Rollback(TrainingRows& out)
        : out_(out), bytes_(out.bytes.size()), keys_(out.keys.size()), games_(out.games), skipped_(out.skipped) {}
    // Rows are only appended after construction, so cutting both vectors to their old sizes
    // restores their contents.
    ~Rollback() {
        if (kept_) return;
        out_.bytes.resize(bytes_);
        out_.keys.resize(keys_);
        out_.games = games_;
        out_.skipped = skipped_;
    }
    void keep() { kept_ = true; }

private:
    TrainingRows& out_;
    size_t bytes_, keys_;
    uint64_t games_;
    std::array<uint64_t, ROW_SKIP_COUNT> skipped_;
    bool kept_ = false;
};

// Gives the first reason that applies, so a short game with an unwanted result counts under RESULT
// alone. Result codes end at 21, which leaves bit 31 free for a missing terminal: results =
// 0x80000001 keeps BLACK_WIN and games without a terminal.
RowSkip filtered(RowLayout layout, const RowFilter& filter, size_t moves, const SpecialMoveRecord* terminal) {
    unsigned bit = terminal ? unsigned(terminal->result) : NO_RESULT_BIT;
    if (!(filter.results >> bit & 1)) return RowSkip::RESULT;
    if (moves < filter.min_moves) return RowSkip::MIN_MOVES;
    if (layout == RowLayout::HCPE && (!terminal || !hcpe_outcome(terminal->result))) return RowSkip::NO_OUTCOME;
    return RowSkip::NONE;
}

}  // namespace

std::optional<TrainingRowsError> append_game_rows(const GameRecord& record, RowLayout layout, const RowFilter& filter,
                                                  TrainingRows& out, RowSkip* skip) {
    Rollback rollback(out);
    const SpecialMoveRecord* terminal = record.main_terminal();
    const GameResult result = terminal ? terminal->result : GameResult::INVALID;
    const std::vector<NodeId> line = record.main_line_ids();
    ++out.games;
    RowSkip why = filtered(layout, filter, line.size(), terminal);
    if (skip) *skip = why;
    if (why != RowSkip::NONE) {
        ++out.skipped[size_t(why)];
        // A skipped game is a success; without this the counts just raised would be undone.
        rollback.keep();
        return std::nullopt;
    }

    Replay replay;
    Position& pos = replay.position();
    if (auto e = pos.set_sfen(record.init_position_sfen())) return TrainingRowsError(K::READ, nested(*e));
    const size_t size = row_size(layout);
    // filtered() has already turned away HCPE games without an outcome, so the optional holds a
    // value here.
    const int8_t hcpe_result = layout == RowLayout::HCPE ? *hcpe_outcome(result) : 0;
    // Starts at the start position's own move number, and is wide enough for the check below to
    // see 65536 instead of a wrapped 0.
    uint64_t ply = pos.game_ply();
    for (NodeId id : line) {
        const MoveRecord& move = *record.node_move(id);
        if (side_wanted(filter.side, pos.side_to_move(), result)) {
            const int16_t eval = move.eval().value_or(EngineScore{0}).value;
            PositionBytes position;
            std::optional<PositionEncodeError> e;
            if (layout == RowLayout::HCPE) {
                e = to_huffman_coded_pos(pos, position);
            } else {
                // Only this layout stores the move number, so HCPE rows have no such limit.
                if (ply > UINT16_MAX) return TrainingRowsError(K::MOVE_NUMBER_TOO_LARGE, ply);
                e = to_packed_sfen(pos, position);
            }
            if (e) return TrainingRowsError(K::UNENCODABLE_POSITION, ply, nested(*e));
            // The new row starts at the old end: in an empty output, the third 40-byte row starts
            // at byte 80.
            size_t at = out.bytes.size();
            out.bytes.resize(at + size);
            if (layout == RowLayout::HCPE) {
                HcpeRecord row = make_hcpe(position, eval, to_apery(move.move()), hcpe_result);
                std::memcpy(out.bytes.data() + at, row.data(), size);
            } else {
                PackedSfenValueRecord row =
                    make_packed_sfen_value(position, eval, move.move(), uint16_t(ply), int8_t(result));
                std::memcpy(out.bytes.data() + at, row.data(), size);
            }
            // Taken before the move is applied, so that key i belongs to the position in row i.
            out.keys.push_back(pos.key());
        }
        // Readers replay every move they accept, so this holds; a record
        // assembled elsewhere gets the same check anyway.
        if (!replay.apply(move.move()))
            return TrainingRowsError(K::ILLEGAL_MOVE, ErrorArg::word(move_to_usi(move.move()).view()), ply);
        // Counts moves of the unwanted side too, since they are replayed without giving a row.
        ++ply;
    }
    rollback.keep();
    return std::nullopt;
}

std::optional<TrainingRowsError> append_file_rows(std::string_view data, RecordFormat format, RowLayout layout,
                                                  const RowFilter& filter, TrainingRows& out) {
    Rollback rollback(out);
    // Holds a failure from append_game_rows, apart from the readers' own errors. one_text returns
    // nothing once parsing succeeds, even if the rows failed, so this must be checked after the
    // switch.
    std::optional<TrainingRowsError> error;
    auto one = [&](const GameRecord& record) {
        error = append_game_rows(record, layout, filter, out);
        return !error;
    };
    // The text formats hold one record each.
    auto one_text = [&](auto parse) -> std::optional<TrainingRowsError> {
        std::optional<GameRecord> record;
        if (auto e = parse(data, record)) return TrainingRowsError(K::READ, nested(*e));
        one(*record);
        return std::nullopt;
    };
    switch (format) {
    case RecordFormat::KIF:
        if (auto e = one_text(parse_kif_str)) return e;
        break;
    case RecordFormat::KI2:
        if (auto e = one_text(parse_ki2_str)) return e;
        break;
    case RecordFormat::CSA:
        if (auto e = one_text(parse_csa_str)) return e;
        break;
    case RecordFormat::PACK: {
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        uint64_t games = 0;
        auto e = read_pack(bytes, [&](GameRecord&& record) {
            ++games;
            return one(record);
        });
        if (e) return TrainingRowsError(K::PACK, nested(*e));
        // games also counts filtered games, so a pack whose games are all skipped is no error.
        if (!error && games == 0) return TrainingRowsError(K::NO_GAMES);
        break;
    }
    case RecordFormat::SBINPACK: {
        std::optional<GameRecord> record;
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        if (auto e = read_sbinpack(bytes, record))
            return TrainingRowsError(K::SBINPACK, ErrorArg::raw(e->debug(), e->debug()));
        one(*record);
        break;
    }
    }
    // Must come before keep(): if the third game of a pack fails, the rows of the first two go as
    // well.
    if (error) return error;
    rollback.keep();
    return std::nullopt;
}

}  // namespace zelkor
