#pragma once

// Records from seeded random playouts: legal moves from any start, with
// evaluations, and for the text formats times and comments as well.
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "board/movegen/generate.h"
#include "check.h"
#include "positions.h"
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

// The even game, every handicap, and two starts no handicap table holds: a
// position with hands, and the even game a ply later.
inline const char* const STARTS[] = {
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "1nsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "lnsgkgsn1/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "1nsgkgsn1/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "2sgkgs2/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "4k4/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "4k4/9/9/9/9/9/9/9/4K4 b 2P3L4N2S4GBRp2s2br 1",
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
};

// Up to `plies` random legal moves from `sfen`, with times, comments and
// evaluations (some with extra fields) sprinkled over them.
inline std::vector<MoveRecord> random_noted_line(std::mt19937_64& rng, const std::string& sfen, int plies) {
    static const char* const COMMENTS[] = {"a comment", "two\nlines", "*starts with a star", "x,y 'quoted'",
                                           "CSA encoding=UTF-8", "** 100 looks like an evaluation", "角換わり"};
    Position pos = load(sfen);
    std::vector<MoveRecord> moves;
    for (int i = 0; i < plies; ++i) {
        MoveList list;
        if (!generate_legal(pos, list)) break;
        Move m = list[rng() % list.size()];
        MoveRecord r(m);
        if (rng() % 4) r.set_time_ms(uint32_t(rng() % 600) * 1000);
        if (rng() % 5 == 0) r.set_comment(COMMENTS[rng() % std::size(COMMENTS)]);
        if (rng() % 3 == 0) {
            r.update_engine_info([&](MoveEngineInfo& info) {
                info.eval = EngineScore::saturated(int64_t(rng() % 80001) - 40000);
                if (rng() % 2) info.set_extra("pv", "+7776FU -3334FU");
            });
        }
        moves.push_back(std::move(r));
        pos.apply_move32(pos.move32_from_generated(m));
    }
    return moves;
}

}  // namespace playouts
