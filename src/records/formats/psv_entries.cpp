#include "records/formats/psv_entries.h"

#include "board/position/packed_sfen.h"
#include "records/replay.h"

namespace zelkor {

namespace {

ErrorArg usi_of(Move m) { return ErrorArg::word(move_to_usi(m).view()); }

}  // namespace

// The walk descends through first children with one position, applying
// moves. Before it steps into a child that has later siblings it leaves a
// snapshot of the position there, and when a line ends it resumes from the
// latest snapshot with the next sibling. A straight line thus costs no copy,
// and the depth of the record costs no stack.
std::optional<PsvEntriesError> collect_record_psv_entries(const GameRecord& record, PsvLines lines,
                                                          DefaultInitVector<PackedSfenValueRecord>& out) {
    using K = PsvEntriesErrorKind;
    Replay replay;
    Position& pos = replay.position();
    if (auto e = pos.set_sfen(record.init_position_sfen())) return PsvEntriesError(K::SFEN, nested(*e));
    if (!lines.include_main && !lines.include_variations) return std::nullopt;
    const SpecialMoveRecord* terminal = record.main_terminal();
    const auto result = int8_t(terminal ? terminal->result : GameResult::INVALID);

    struct Resume {
        NodeId next;  // the sibling to take from this position
        uint64_t ply;
        Position pos;
    };
    std::vector<Resume> resumes;
    uint64_t ply = pos.game_ply();
    bool on_main = true;
    NodeId child = record.first_child(GameRecord::root_node_id());
    for (;;) {
        if (child == NO_NODE) {
            if (resumes.empty()) break;
            Resume& r = resumes.back();
            ply = r.ply;
            on_main = false;
            child = r.next;
            if (record.next_sibling(child) == NO_NODE) {
                replay.restore(std::move(r.pos));
                resumes.pop_back();
            } else {
                replay.restore(r.pos);
                r.next = record.next_sibling(child);
            }
        } else if (lines.include_variations && record.next_sibling(child) != NO_NODE) {
            resumes.push_back({record.next_sibling(child), ply, replay.snapshot()});
        }

        const MoveRecord* move = record.node_move(child);
        if (!move) {  // a terminal ends its line
            child = NO_NODE;
            continue;
        }
        if (on_main ? lines.include_main : lines.include_variations) {
            std::optional<EngineScore> eval = move->eval();
            if (!eval) return PsvEntriesError(K::MISSING_EVAL, child, usi_of(move->move()));
            if (ply > UINT16_MAX) return PsvEntriesError(K::MOVE_NUMBER_TOO_LARGE, ply, child);
            PositionBytes psfen;
            if (auto e = to_packed_sfen(pos, psfen)) return PsvEntriesError(K::UNENCODABLE_POSITION, child, nested(*e));
            out.push_back(make_packed_sfen_value(psfen, eval->value, move->move(), uint16_t(ply), result));
        }
        if (!replay.apply(move->move())) return PsvEntriesError(K::ILLEGAL_MOVE, child, usi_of(move->move()));
        ++ply;
        child = record.first_child(child);
    }
    return std::nullopt;
}

}  // namespace zelkor
