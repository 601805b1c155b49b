// HuffmanCodedPos and PackedSfen decoding of any 32 bytes, then encoding of
// that position edited by any piece codes:
//   byte 0: bit 0 picks the code; u16 ply; then the 32 bytes; then pairs
//   (square, piece code 0..31) written over the decoded board.
// A rejected stream leaves the position alone; an accepted one loads
// consistently with the given ply, and whatever encodes again decodes back
// to the same position and re-encodes to the same bytes (the canonical form:
// hand codes in order, box codes last). A position that does not encode must
// lack a king, hold more pieces of a kind than a game has, or hold a code
// that names no piece; an edited position that encodes decodes back to
// itself.
#include <cstring>

#include "board/position/huffman_coded_pos.h"
#include "board/position/packed_sfen.h"
#include "fuzz.h"

using namespace zelkor;
using namespace zelkor::fuzz;

namespace {

struct Codec {
    const char* name;
    std::optional<PositionEncodeError> (*encode)(const Position&, PositionBytes&);
    bool (*decode)(Position&, const uint8_t*, uint16_t);
};

const Codec CODECS[] = {
    {"HuffmanCodedPos", to_huffman_coded_pos,
     [](Position& p, const uint8_t* b, uint16_t ply) { return !set_huffman_coded_pos(p, b, ply); }},
    {"PackedSfen", to_packed_sfen,
     [](Position& p, const uint8_t* b, uint16_t ply) { return !set_packed_sfen(p, b, ply); }},
};

// One king of each color, at most the standard set of every other kind, and
// real pieces only.
bool encodable(const PositionState& s) {
    constexpr int STANDARD[8] = {0, 18, 4, 4, 4, 2, 2, 4};
    int count[8] = {};
    int kings[2] = {};
    for (Piece p : s.board) {
        if (p == NO_PIECE) continue;
        PieceType pt = type_of(p);
        if (pt == NO_PIECE_TYPE || pt > DRAGON) return false;
        if (pt == KING) ++kings[color_of(p)];
        else ++count[demote(pt)];
    }
    for (Color c : {BLACK, WHITE})
        for (int pt = PAWN; pt <= GOLD; ++pt) count[pt] += int(s.hands[c].count(PieceType(pt)));
    for (int pt = PAWN; pt <= GOLD; ++pt)
        if (count[pt] > STANDARD[pt]) return false;
    return kings[BLACK] == 1 && kings[WHITE] == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const Codec& codec = CODECS[in.u8() & 1];
    uint16_t ply = in.u16();
    uint8_t bytes[32] = {};
    for (uint8_t& b : bytes) b = in.u8();

    Position pos = hirate_position();
    pos.apply_move32(pos.move32_from_move(*move_from_usi("7g7f")));
    Snapshot before(pos);
    if (!codec.decode(pos, bytes, ply)) {
        check_unchanged(before, pos, codec.name);
        return 0;
    }
    check_consistent(pos, codec.name);
    FUZZ_CHECK(pos.game_ply() == ply && pos.state_top() == 0, "%s: ply %u, history %zu after a load", codec.name,
               unsigned(pos.game_ply()), pos.state_top());

    PositionBytes again;
    if (auto e = codec.encode(pos, again)) {
        FUZZ_CHECK(!encodable(pos.position_state()), "%s: %s does not encode: %s", codec.name, pos.sfen().c_str(),
                   to_string(*e).c_str());
    } else {
        FUZZ_CHECK(encodable(pos.position_state()), "%s: %s encodes", codec.name, pos.sfen().c_str());
        Position copy;
        FUZZ_CHECK(codec.decode(copy, again.data(), ply), "%s: its own bytes of %s do not decode", codec.name,
                   pos.sfen().c_str());
        FUZZ_CHECK(copy.sfen() == pos.sfen() && copy.key() == pos.key(), "%s: %s decodes back as %s", codec.name,
                   pos.sfen().c_str(), copy.sfen().c_str());
        PositionBytes third;
        FUZZ_CHECK(!codec.encode(copy, third) && third == again, "%s: re-encoding %s changed the bytes", codec.name,
                   pos.sfen().c_str());
    }

    if (in.empty()) return 0;
    PositionState edited = pos.position_state();
    while (!in.empty()) {
        Square s = Square(in.u8() % SQUARE_NB);
        edited.board[s] = Piece(in.u8() % PIECE_NB);
    }
    Position source;
    if (source.set_position_state(edited)) return 0;  // more pieces than a hand counts: no position
    PositionBytes bytes_out{};
    if (auto e = codec.encode(source, bytes_out)) {
        FUZZ_CHECK(!encodable(edited), "%s: %s does not encode: %s", codec.name, generate_sfen(edited).c_str(),
                   to_string(*e).c_str());
        FUZZ_CHECK(bytes_out == PositionBytes{}, "%s: a refused encoding wrote bytes", codec.name);
        return 0;
    }
    FUZZ_CHECK(encodable(edited), "%s: %s encodes", codec.name, generate_sfen(edited).c_str());
    Position back;
    FUZZ_CHECK(codec.decode(back, bytes_out.data(), edited.ply), "%s: the bytes of %s do not decode", codec.name,
               generate_sfen(edited).c_str());
    FUZZ_CHECK(back.position_state() == edited, "%s: %s decodes back as %s", codec.name, generate_sfen(edited).c_str(),
               back.sfen().c_str());
    return 0;
}
