#include "records/formats/sbinpack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "board/position/packed_sfen.h"
#include "board/position/position_code.h"
#include "common/varint.h"
#include "records/formats/move_order.h"
#include "records/replay.h"

namespace zelkor {

namespace {

constexpr uint8_t MAGIC[4] = {'S', 'B', 'I', 'N'};
constexpr size_t HEADER_BYTES = 40;
constexpr uint32_t MAX_MOVES = 0xFFFF;
constexpr uint32_t MAX_MOVE_NUMBER = 1023;

using K = SbinpackErrorKind;

// The moves of a chain from its first node: the main line passes through a
// terminal that has moves below it, a variation ends at one.
template <typename F>
void for_each_chain_move(const GameRecord& r, NodeId first, bool through_terminals, F f) {
    for (NodeId node = first; node != NO_NODE; node = r.first_child(node)) {
        if (const MoveRecord* m = r.node_move(node)) f(*m);
        else if (!through_terminals) return;
    }
}

// Writes chains into one block. A chain is checked when it is formed (start
// position, evaluations, lengths): the first such failure, in chain order,
// is the error. Only when every chain is sound does a move that is not
// legal count, the first one met in chain order.
class ChainWriter {
public:
    ChainWriter(const GameRecord& record, const SbinpackOptions& options, ByteWriter& out)
        : record_(record), options_(options), out_(out) {
        const SpecialMoveRecord* t = record.main_terminal();
        result_ = t ? t->result : GameResult::INVALID;
    }

    size_t chains() const { return chains_; }
    const std::optional<SbinpackError>& unencodable() const { return unencodable_; }

    // A chain from `start` (at move number `move_number`) through the moves
    // from node `first`.
    std::optional<SbinpackError> add(const Position& start, uint64_t move_number, NodeId first,
                                     bool through_terminals) {
        PositionBytes psfen;
        if (auto e = to_packed_sfen(start, psfen)) return SbinpackError(K::UNENCODABLE_POSITION, nested(*e));
        uint32_t count = 0;
        std::optional<uint32_t> missing;
        Move stem = MOVE_NONE;
        for_each_chain_move(record_, first, through_terminals, [&](const MoveRecord& m) {
            if (!missing && !m.eval()) missing = count;
            if (count == 0) stem = m.move();
            ++count;
        });
        if (missing) return SbinpackError(K::MISSING_EVAL, *missing);
        if (count > MAX_MOVES) return SbinpackError(K::TOO_MANY_MOVES, count);
        if (move_number > MAX_MOVE_NUMBER) return SbinpackError(K::MOVE_NUMBER_TOO_LARGE, move_number);
        ++chains_;
        if (unencodable_) return std::nullopt;  // nothing more will be written

        out_.put_bytes(psfen);
        out_.put(options_.stem_score);
        out_.put(uint16_t(stem));
        out_.put(uint16_t(move_number | uint32_t(result_) << 10));
        out_.put(uint16_t(count));
        // As the reader will: from the start's own state, caches afresh.
        scratch_.load(start.position_state());
        scratch_.position().reserve_plies(std::min<size_t>(count, Replay::HISTORY_PLIES) + 1);
        int32_t previous = options_.stem_score;
        for_each_chain_move(record_, first, through_terminals, [&](const MoveRecord& m) {
            if (unencodable_) return;
            Position& pos = scratch_.position();
            if (!pos.is_legal_move32(Move32(m.move()))) {
                unencodable_ = SbinpackError(K::UNENCODABLE_MOVE, uint32_t(pos.move32_from_move(m.move())));
                return;
            }
            write_varint(out_, MoveOrder(pos).index_of(m.move()));
            int32_t score = m.eval()->value;
            write_varint(out_, zigzag_encode(int32_t(uint32_t(score) - uint32_t(previous))));
            previous = score;
            scratch_.apply_legal(pos.move32_from_move(m.move()));
        });
        return std::nullopt;
    }

private:
    const GameRecord& record_;
    const SbinpackOptions& options_;
    ByteWriter& out_;
    GameResult result_;
    size_t chains_ = 0;
    std::optional<SbinpackError> unencodable_;
    Replay scratch_;
};

SbinpackError illegal_path_move(NodeId node, uint64_t ply) {
    std::string text = "illegal move at node " + std::to_string(node) + " (ply " + std::to_string(ply) + ")";
    return SbinpackError(K::SFEN, nested(SfenError(SfenErrorKind::INVALID_MOVE, text)));
}

// Walks the tree from the root with a stack of nodes: the last one is taken,
// each of its children after the first starts a chain, and its children go
// on the stack in order, so the last child's subtree comes next. The walk
// carries the position; a node with several children leaves a snapshot for
// the children taken later. A move that is not legal freezes the position
// for its subtree, and a chain starting there fails on it.
std::optional<SbinpackError> add_variation_chains(const GameRecord& r, ChainWriter& writer) {
    struct Frame {
        NodeId node;
        uint32_t depth;  // place on the path from the root
        uint64_t ply;    // moves on that path
        int32_t snapshot;  // the parent's position, or -1 when it is the current one
        bool first_child;
    };
    struct Snapshot {
        Position pos;
        NodeId illegal;
        uint64_t illegal_ply;
    };
    Replay replay;
    std::optional<SfenError> start_error = replay.position().set_sfen(r.init_position_sfen());
    const uint64_t start_ply = replay.position().game_ply();
    NodeId illegal = NO_NODE;  // the first move on the path that is not legal
    uint64_t illegal_ply = 0;

    std::vector<Frame> stack{{GameRecord::root_node_id(), 0, 0, -1, true}};
    std::vector<Snapshot> snapshots;
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        if (f.snapshot >= 0) {
            Snapshot& s = snapshots[size_t(f.snapshot)];
            illegal = s.illegal;
            illegal_ply = s.illegal_ply;
            // The first child is the last taken from here.
            if (f.first_child) {
                replay.restore(std::move(s.pos));
                snapshots.pop_back();
            } else {
                replay.restore(s.pos);
            }
        }
        if (const MoveRecord* m = r.node_move(f.node); m && !start_error && illegal == NO_NODE) {
            if (!replay.apply(m->move())) illegal = f.node, illegal_ply = f.depth;
        }

        NodeId first = r.first_child(f.node);
        if (first == NO_NODE) continue;
        bool branches = r.next_sibling(first) != NO_NODE;
        for (NodeId c = branches ? r.next_sibling(first) : NO_NODE; c != NO_NODE; c = r.next_sibling(c)) {
            if (start_error) return SbinpackError(K::SFEN, nested(*start_error));
            if (illegal != NO_NODE) return illegal_path_move(illegal, illegal_ply);
            if (auto e = writer.add(replay.position(), start_ply + f.ply, c, false)) return e;
        }
        int32_t snapshot = -1;
        if (branches) {
            snapshots.push_back({replay.snapshot(), illegal, illegal_ply});
            snapshot = int32_t(snapshots.size() - 1);
        }
        for (NodeId c = first; c != NO_NODE; c = r.next_sibling(c))
            stack.push_back({c, f.depth + 1, f.ply + (r.node_move(c) != nullptr), snapshot, c == first});
        stack.back().snapshot = -1;  // the last child is taken next, from here
    }
    return std::nullopt;
}

}  // namespace

std::optional<SbinpackError> write_sbinpack(const GameRecord& record, const SbinpackOptions& options,
                                            ByteWriter& out) {
    size_t start = out.size();
    out.put_bytes(MAGIC);
    out.put(uint32_t(0));
    ChainWriter writer(record, options, out);
    auto fail = [&](SbinpackError e) {
        out.truncate(start);
        return e;
    };
    if (options.include_main) {
        Position pos;
        if (auto e = pos.set_sfen(record.init_position_sfen())) return fail(SbinpackError(K::SFEN, nested(*e)));
        if (auto e = writer.add(pos, pos.game_ply(), record.first_child(GameRecord::root_node_id()), true))
            return fail(*e);
    }
    if (options.include_variations)
        if (auto e = add_variation_chains(record, writer)) return fail(*e);
    if (writer.chains() == 0) return fail(SbinpackError(K::NO_CHAINS_TO_WRITE));
    if (writer.unencodable()) return fail(*writer.unencodable());
    size_t payload = out.size() - start - 8;
    if (payload > UINT32_MAX) return fail(SbinpackError(K::TOO_MANY_MOVES, payload));
    out.put_at(start + 4, uint32_t(payload));
    return std::nullopt;
}

std::optional<SbinpackError> read_sbinpack(std::span<const uint8_t> bytes, std::optional<GameRecord>& out) {
    const SbinpackError truncated(K::TRUNCATED);
    ByteReader in(bytes);
    size_t chains = 0;
    std::string start_sfen;  // of the first chain
    GameResult result = GameResult::INVALID;
    std::vector<MoveRecord> moves;
    Replay replay;
    while (!in.at_end()) {
        if (in.remaining() < 8) return truncated;
        if (std::memcmp(in.take(4)->data(), MAGIC, 4) != 0) return SbinpackError(K::INVALID_MAGIC);
        uint32_t length = *in.read<uint32_t>();
        auto payload = in.take(length);
        if (!payload) return truncated;
        ByteReader chain(*payload);
        while (!chain.at_end()) {
            auto h = chain.take(HEADER_BYTES);
            if (!h) return truncated;
            Position& pos = replay.position();
            const uint16_t word = load_le<uint16_t>(h->data() + 36);
            if (auto e = set_packed_sfen(pos, h->data(), uint16_t(word & MAX_MOVE_NUMBER)))
                return SbinpackError(K::PACKED_SFEN, nested(*e));
            // A start the writer could not write back is refused here too.
            if (auto e = decoded_position_encode_error(pos)) return SbinpackError(K::UNENCODABLE_POSITION, nested(*e));
            uint16_t count = load_le<uint16_t>(h->data() + 38);
            int32_t score = load_le<int16_t>(h->data() + 32);
            bool keep = chains == 0;
            if (keep) {
                start_sfen = pos.sfen();
                // Every result code fits the six bits; what is no result reads as INVALID.
                result = game_result_from_value(word >> 10).value_or(GameResult::INVALID);
                // Each entry takes two bytes at least: no more room than the bytes can fill.
                moves.reserve(std::min<size_t>(count, chain.remaining() / 2));
            }
            pos.reserve_plies(std::min<size_t>(count, Replay::HISTORY_PLIES) + 1);
            for (uint32_t i = 0; i < count; ++i) {
                auto index = read_varint<uint32_t>(chain);
                if (!index) return truncated;
                Move m = *index < 65536 ? MoveOrder(pos).move_at(*index) : MOVE_NONE;
                if (m == MOVE_NONE) return SbinpackError(K::INVALID_MOVE_INDEX, *index);
                auto delta = read_varint<uint32_t>(chain);
                if (!delta) return truncated;
                score = int32_t(uint32_t(score) + uint32_t(zigzag_decode(*delta)));
                if (keep) moves.emplace_back(m, EngineScore::saturated(score));
                replay.apply_legal(pos.move32_from_generated(m));
            }
            ++chains;
        }
    }
    if (chains == 0) return SbinpackError(K::NO_CHAINS_FOUND);
    if (chains > 1) return SbinpackError(K::MULTIPLE_CHAINS);

    out = GameRecord::from_main_line_with_result(std::move(start_sfen), std::move(moves), result);
    return std::nullopt;
}

}  // namespace zelkor
