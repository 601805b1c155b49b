#pragma once

// Records from seeded random playouts: legal moves, each with an
// evaluation, from any start.
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "board/movegen/generate.h"
#include "check.h"
#include "records/record.h"

namespace playouts {

using namespace zelkor;

inline MoveRecord evaluated(Move m, int eval) {
    MoveEngineInfo info;
    info.eval = EngineScore::saturated(eval);
    return MoveRecord(m, std::nullopt, std::nullopt, std::move(info));
}

// Up to `plies` random legal moves from `pos`, played on it; evaluations
// anywhere in -33000..33000, so that clamping and the mate range come up.
inline std::vector<MoveRecord> random_line(Position& pos, int plies, std::mt19937_64& rng) {
    std::vector<MoveRecord> moves;
    for (int i = 0; i < plies; ++i) {
        MoveList list;
        if (!generate_legal(pos, list)) break;
        Move m = list[rng() % list.size()];
        pos.apply_move32(pos.move32_from_generated(m));
        moves.push_back(evaluated(m, int(rng() % 66001) - 33000));
    }
    return moves;
}

inline GameRecord random_game(std::string_view sfen, int plies, std::mt19937_64& rng,
                              std::optional<SpecialMoveRecord> terminal = std::nullopt) {
    Position pos;
    CHECK(!pos.set_sfen(sfen));
    return *GameRecord::from_main_line(std::string(sfen), random_line(pos, plies, rng), std::move(terminal));
}

// Adds `count` random variations of up to `plies` moves, each branching off
// a random node that holds a move or is the root.
inline void add_random_variations(GameRecord& r, int count, int plies, std::mt19937_64& rng) {
    for (int v = 0; v < count; ++v) {
        NodeId at = NodeId(rng() % r.node_count());
        if (r.node_terminal(at)) continue;
        std::vector<Move> path;
        for (NodeId n = at; n != GameRecord::root_node_id(); n = r.node_parent(n)) path.push_back(r.node_move(n)->move());
        Position pos;
        CHECK(!pos.set_sfen(r.init_position_sfen()));
        for (auto it = path.rbegin(); it != path.rend(); ++it) pos.apply_move32(pos.move32_from_move(*it));
        r.add_variation_line(at, random_line(pos, 1 + int(rng() % plies), rng));
    }
}

}  // namespace playouts
