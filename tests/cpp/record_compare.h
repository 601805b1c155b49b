#pragma once
// Whether two records hold the same game as a text format carries it: the
// same start position, the same tree of moves and terminals in the same
// child order, the same notes and the same header. A terminal's raw text
// says where it was read from and is left out; so are, on request, the
// times that KI2 does not carry. Shared by the tests and the fuzz targets.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/position/position.h"
#include "records/record.h"

namespace zelkor::testing_support {

inline std::string canonical_sfen(const std::string& sfen) {
    Position pos;
    if (pos.set_sfen(sfen)) return "unreadable " + sfen;
    return pos.sfen();
}

inline std::optional<std::string> record_difference(const GameRecord& a, const GameRecord& b, bool times = true) {
    if (canonical_sfen(a.init_position_sfen()) != canonical_sfen(b.init_position_sfen()))
        return "start " + a.init_position_sfen() + " vs " + b.init_position_sfen();
    if (!(a.metadata == b.metadata)) {
        const GameRecordMetadata &x = a.metadata, &y = b.metadata;
        std::string fields;
        auto field = [&](const char* name, bool same) {
            if (!same) fields += std::string(" ") + name;
        };
        field("event", x.event == y.event);
        field("site", x.site == y.site);
        field("players", x.black_player == y.black_player && x.white_player == y.white_player);
        field("time_control", x.time_control == y.time_control);
        field("side_time_controls", x.black_time_control == y.black_time_control &&
                                        x.white_time_control == y.white_time_control);
        field("max_moves", x.max_moves == y.max_moves);
        field("dates", x.start_date == y.start_date && x.end_date == y.end_date);
        field("comment", x.comment == y.comment);
        for (const auto& [k, v] : x.attributes) {
            auto it = y.attributes.find(k);
            if (it == y.attributes.end() || it->second != v) fields += " attribute " + k;
        }
        for (const auto& [k, v] : y.attributes)
            if (!x.attributes.count(k)) fields += " extra attribute " + k;
        return "metadata:" + fields;
    }
    std::vector<std::pair<NodeId, NodeId>> todo = {{GameRecord::root_node_id(), GameRecord::root_node_id()}};
    while (!todo.empty()) {
        auto [na, nb] = todo.back();
        todo.pop_back();
        std::string where = "node " + std::to_string(na) + "/" + std::to_string(nb);
        const MoveRecord *ma = a.node_move(na), *mb = b.node_move(nb);
        const SpecialMoveRecord *ta = a.node_terminal(na), *tb = b.node_terminal(nb);
        if (bool(ma) != bool(mb) || bool(ta) != bool(tb)) return where + ": kind of node";
        if (ma) {
            if (ma->move() != mb->move()) return where + ": move";
            if (times && ma->time_ms() != mb->time_ms()) return where + ": time";
            if (ma->comment() != mb->comment()) return where + ": comment";
            if (ma->engine_info() != mb->engine_info()) return where + ": engine info";
        }
        if (ta) {
            if (ta->kind != tb->kind || ta->result != tb->result || ta->unknown_name != tb->unknown_name)
                return where + ": terminal";
            if (ta->comment != tb->comment) return where + ": terminal comment";
            if (times && ta->time_ms != tb->time_ms) return where + ": terminal time";
        }
        std::vector<NodeId> ca(a.children(na).begin(), a.children(na).end());
        std::vector<NodeId> cb(b.children(nb).begin(), b.children(nb).end());
        if (ca.size() != cb.size()) return where + ": number of children";
        for (size_t i = 0; i < ca.size(); ++i) todo.emplace_back(ca[i], cb[i]);
    }
    return std::nullopt;
}

}  // namespace zelkor::testing_support
