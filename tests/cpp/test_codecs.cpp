/*
 * Checks two 32-byte position codes, HCP and PSFEN, from four sides. Fixed streams pin the exact
 * bits in both directions, random games check that encoding and decoding undo each other, crafted
 * bit strings drive the decoders into their errors, and unfit positions drive the encoders into
 * theirs. The helpers stream() and repeat() build crafted input from '0'/'1' text, and decode()
 * hides which codec runs, so one table can serve both. Neither code carries the game ply, so the
 * decoders take it as an argument and comparisons either pass a matching ply or leave it out.
 */
#include <random>
#include <string>
#include <vector>

#include "board/initial_positions.h"
#include "board/movegen/generate.h"
#include "board/position/huffman_coded_pos.h"
#include "board/position/packed_sfen.h"
#include "board/position/position.h"
#include "check.h"
#include "positions.h"

using namespace zelkor;

namespace {

// Passing no ply drops the move number from the text. A decoded position has whatever ply the
// caller gave it, so the full SFEN would differ from the source even after a correct decode.
std::string sfen_without_ply(const Position& pos) {
    return generate_sfen(pos.board(), pos.hands(), pos.side_to_move(), std::nullopt);
}

// Bytes from a stream written out as '0'/'1' in stream order, padded with
// zeros; spaces are for the reader.
PositionBytes stream(std::string_view bits) {
    // Bits fill each byte from the lowest up. "0 0011010" sets bits 3, 4 and 6 of the first byte,
    // 8 + 16 + 64 = 0x58, which is the first byte of the hand-written streams with black to move.
    PositionBytes b{};
    unsigned k = 0;
    for (char c : bits) {
        if (c == ' ') continue;
        CHECK(k < 256);
        // The bound is tested again here because a failed check need not stop the loop, and bit
        // 256 would land in b[32], past the end. Bits not given stay zero from the initialization,
        // so a short string is a stream with a zero tail.
        if (k < 256 && c == '1') b[k / 8] |= uint8_t(1 << (k % 8));
        ++k;
    }
    return b;
}

// Used for runs of equal codes. A three-bit code repeated 54 times gives 162 bits, just what is
// left after KINGS_ONLY.
std::string repeat(std::string_view code, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += code;
    return s;
}

// Side to move 0, the black king on 5i (44), the white king on 5a (36).
const std::string HEADER = "0 0011010 0010010";
// Every other square empty.
const std::string EMPTY_BOARD = repeat("0", 79);
// The sum is 1 + 7 + 7 header bits and 79 board bits, as the two king squares take no board code.
// These strings are built at start-up in the order they stand, so HEADER and EMPTY_BOARD must stay
// above this line. King squares are written lowest bit first: 0011010 is 4 + 8 + 32 = 44.
const std::string KINGS_ONLY = HEADER + EMPTY_BOARD;  // 94 bits; 162 remain

// Selects the codec in the tables and loops. The two share the header but differ in piece codes
// and in the wording of their errors.
enum class Codec { HCP, PSFEN };

// Brings both error types down to one shape, since the two decoders return different wordings and
// the tests compare plain text. The text is empty when ok is true.
struct Decoded {
    bool ok;
    std::string text;  // the error's display text
};

// Decodes into the caller's position, so a test can look at what a success or a failure did to it.
// The decoders take a bare pointer with no length, which is why the argument here is the
// fixed-size PositionBytes.
Decoded decode(Codec codec, Position& pos, const PositionBytes& bytes, uint16_t ply) {
    if (codec == Codec::HCP) {
        auto e = set_huffman_coded_pos(pos, bytes.data(), ply);
        return {!e, e ? to_string(*e) : ""};
    }
    auto e = set_packed_sfen(pos, bytes.data(), ply);
    return {!e, e ? to_string(*e) : ""};
}

}  // namespace

// Streams concatenated by hand from the code tables, so that a mistake shared
// by encoder and decoder cannot cancel out.
TEST(codecs_match_hand_written_streams) {
    // The SFEN serves both as input and as expected output, so it must be spelled just as
    // Position::sfen() writes it, hand order included, and end in ply 1, the ply passed to
    // decode().
    struct Case {
        const char* sfen;
        PositionBytes hcp, psfen;
    };
    const Case cases[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
         {0x58, 0xa4, 0x49, 0x21, 0x0c, 0xd7, 0x57, 0x21, 0x7e, 0x8e, 0x4d, 0x21, 0x2c, 0xaf, 0x42, 0x78,
          0x14, 0xc2, 0xab, 0x10, 0x9e, 0x4d, 0x21, 0x2c, 0xd7, 0x5f, 0x21, 0x3e, 0x8e, 0x49, 0x21, 0x0c},
         {0x58, 0xa4, 0x51, 0x22, 0x0c, 0xeb, 0x67, 0x22, 0x7e, 0x96, 0x53, 0x22, 0x1c, 0xaf, 0x44, 0x78,
          0x24, 0xc2, 0x2b, 0x11, 0x9e, 0x53, 0x22, 0x1c, 0xeb, 0x6f, 0x22, 0x3e, 0x96, 0x51, 0x22, 0x0c}},
        // Every piece in a hand, every hand code of both colors.
        {"4k4/9/9/9/9/9/9/9/4K4 w RB2G3S2NL10Prb2gs2n3l8p 1",
         {0x59, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
          0xc6, 0x28, 0xa5, 0x9c, 0xf3, 0xf9, 0x91, 0x24, 0x49, 0xc6, 0x18, 0xe7, 0xac, 0xf7, 0x7e, 0xff},
         {0x59, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
          0x4a, 0x19, 0x63, 0x9c, 0xf3, 0xf8, 0x90, 0x24, 0x49, 0xc6, 0x18, 0x6b, 0x9d, 0xf7, 0x3e, 0xbf}},
        // Six promoted kinds of both colors.
        {"lnsgkgs+nl/7b1/ppppppp+Rp/9/9/9/+pPPPPPPPP/1+b7/+LNSGKG+SNL w RP 1",
         {0x59, 0xa4, 0x49, 0x21, 0x0c, 0xf7, 0xd7, 0x2f, 0xc2, 0xb1, 0x29, 0x84, 0xf5, 0x55, 0x08, 0x8f,
          0x42, 0x78, 0x15, 0xc2, 0xb3, 0x29, 0x84, 0xe5, 0x52, 0x88, 0xef, 0x63, 0x52, 0x68, 0x23, 0x7e},
         {0x59, 0xa4, 0x51, 0x22, 0x0c, 0xfb, 0xe7, 0x1f, 0xc2, 0x72, 0x4a, 0x84, 0xeb, 0x95, 0x08, 0x8f,
          0x44, 0x78, 0x25, 0xc2, 0x73, 0x4a, 0x84, 0x63, 0x95, 0x88, 0xef, 0x65, 0x94, 0x68, 0x13, 0x3e}},
        // A few pieces: the rest of the complement goes in the box.
        {"4k4/9/4P4/9/9/9/9/9/4K4 b Gr 1",
         {0x58, 0x24, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0xce, 0x5f, 0x92, 0x24,
          0x49, 0x92, 0x24, 0x49, 0x29, 0xa5, 0xb4, 0xd6, 0x5a, 0xad, 0xb5, 0xd6, 0x7b, 0x7f, 0x3c, 0x5e},
         {0x58, 0x24, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0xce, 0x57, 0x92, 0x24,
          0x49, 0x92, 0x24, 0x49, 0x29, 0xa5, 0xd4, 0x5a, 0x6b, 0x6b, 0xad, 0xb5, 0xf7, 0x7e, 0xbd, 0x7e}},
    };
    for (const Case& c : cases) {
        Position pos = load(c.sfen);
        PositionBytes hcp{}, psfen{};
        CHECK(!to_huffman_coded_pos(pos, hcp));
        // Encoding and decoding are checked apart: the encoder's output is held against the table,
        // and the decoder below is fed the table's bytes, not the encoder's. A fault in one
        // therefore can't hide behind the other.
        CHECK(!to_packed_sfen(pos, psfen));
        CHECK(hcp == c.hcp);
        CHECK(psfen == c.psfen);
        for (Codec codec : {Codec::HCP, Codec::PSFEN}) {
            Position decoded;
            CHECK(decode(codec, decoded, codec == Codec::HCP ? c.hcp : c.psfen, 1).ok);
            CHECK_EQ(decoded.sfen(), std::string(c.sfen));
            // The SFEN shows the board, hands and side, while the key shows that the decoder also
            // brought the hash in line with them.
            CHECK_EQ(decoded.key(), pos.key());
        }
    }
}

// Encode, decode, encode again over random games from the even game, every
// handicap, full hands and bare kings.
TEST(codecs_round_trip_random_playouts) {
    // Starting points cover both ends of the format: full hands put the whole set into the hand
    // codes, and bare kings leave the whole set to the box.
    std::vector<std::string_view> starts;
    for (const auto& info : INITIAL_POSITIONS)
        if (!info.name.empty()) starts.push_back(info.sfen);
    starts.push_back("4k4/9/9/9/9/9/9/9/4K4 b 2R2B4G4S4N4L18P 1");
    starts.push_back("4k4/9/9/9/9/9/9/9/4K4 w 2r2b4g4s4n4l18p 1");
    starts.push_back("8k/9/9/9/9/9/9/9/K8 b - 1");
    starts.push_back("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1");
    // The fixed seed makes a failure repeatable. One generator runs through all the games, so the
    // three games from one start draw different numbers.
    std::mt19937_64 rng(2024);
    int positions = 0;
    for (std::string_view start : starts)
        for (int game = 0; game < 3; ++game) {
            Position pos = load(start);
            for (int ply = 0; ply < 256; ++ply) {
                PositionBytes hcp{}, psfen{};
                CHECK(!to_huffman_coded_pos(pos, hcp));
                CHECK(!to_packed_sfen(pos, psfen));
                // Both codes share the 15-bit header.
                CHECK_EQ(hcp[0], psfen[0]);
                // The mask drops bit 15, which already belongs to the board section. The header is
                // one side bit and two seven-bit king squares, so it ends at bit 14.
                CHECK_EQ(hcp[1] & 0x7F, psfen[1] & 0x7F);
                for (Codec codec : {Codec::HCP, Codec::PSFEN}) {
                    const PositionBytes& bytes = codec == Codec::HCP ? hcp : psfen;
                    // Decoding goes into an occupied position, so pieces or hands left over from
                    // it would show up in the comparison.
                    Position decoded = load(STARTPOS_SFEN);
                    CHECK(decode(codec, decoded, bytes, 77).ok);
                    CHECK_EQ(sfen_without_ply(decoded), sfen_without_ply(pos));
                    CHECK_EQ(decoded.key(), pos.key());
                    // 77 is an arbitrary ply that shows the argument is stored, not something read
                    // from the bytes.
                    CHECK_EQ(decoded.game_ply(), 77);
                    CHECK(decoded.pos_is_ok());
                    PositionBytes again{};
                    CHECK(!(codec == Codec::HCP ? to_huffman_coded_pos(decoded, again) : to_packed_sfen(decoded, again)));
                    // Equal bytes after a second encoding show that the decoded position has one
                    // fixed spelling, and that no bit of the stream depended on something the SFEN
                    // leaves out.
                    CHECK(again == bytes);
                }
                ++positions;
                MoveList list;
                // A game ends early when the side to move has no legal move. This also keeps the
                // modulo below from dividing by zero.
                if (!generate_legal(pos, list)) break;
                pos.apply_move32(pos.move32_from_generated(list[rng() % list.size()]));
            }
        }
    // Guards the test itself: if games broke off after a few moves, the loops would pass while
    // checking very little.
    CHECK(positions > 5000);
}

// Crafted streams: every way a decode fails, and the streams next to them
// that do decode. A failure leaves the board, its key and its history alone.
TEST(codec_decode_errors_leave_the_position_unchanged) {
    // One field holds either outcome, and the decode result decides how it is read: an SFEN if the
    // stream decodes, the error text if not.
    struct Case {
        const char* name;
        Codec codec;
        std::string bits;
        const char* expected;  // the decoded SFEN, or the error text
    };
    const std::string hand162 = repeat("010", 54);  // box pawns: ignored
    // The filler counts matter. The streams that decode come to exactly 256 bits, for example
    // three bishops: 94 + 3 * 7 + 47 * 3 = 256. The streams with one piece too many are filled up
    // the same way, 94 + 4 * 7 + 43 * 3 + 5 = 256 for four bishops, so that the count is refused
    // and not the length.
    const Case cases[] = {
        // King fields: black is checked first.
        {"hcp black king 81", Codec::HCP, "0 1000101 1111111", "invalid king square in HuffmanCodedPos: 81"},
        {"hcp white king 127", Codec::HCP, "0 0011010 1111111", "invalid king square in HuffmanCodedPos: 127"},
        // Both kings on 1a: one square skipped, 80 empty, 53 pawns and 2 bits.
        {"hcp zero bytes", Codec::HCP, "", "invalid huffman cursor"},
        {"hcp board past bit 255", Codec::HCP, HEADER + repeat("1", 241), "invalid huffman cursor"},
        {"hcp hand code past bit 255", Codec::HCP, KINGS_ONLY + repeat("010", 53) + "111", "invalid huffman cursor"},
        {"hcp 011 with 8 bits left", Codec::HCP, KINGS_ONLY + repeat("010", 50) + "011 00000 0000",
         "invalid huffman piece code"},
        {"hcp 011 with 6 bits left", Codec::HCP, KINGS_ONLY + repeat("010", 52) + "011 000", "invalid huffman cursor"},
        {"hcp 1111001 with 7 bits left", Codec::HCP, KINGS_ONLY + repeat("10010", 31) + "1111001",
         "invalid huffman cursor"},
        {"hcp 31 pawns", Codec::HCP, KINGS_ONLY + repeat("000", 31) + repeat("010", 23),
         "4k4/9/9/9/9/9/9/9/4K4 b 31P 1"},
        {"hcp 32 pawns", Codec::HCP, KINGS_ONLY + repeat("000", 32) + repeat("010", 22), "invalid huffman piece code"},
        {"hcp 3 bishops", Codec::HCP, KINGS_ONLY + repeat("1111100", 3) + repeat("010", 47),
         "4k4/9/9/9/9/9/9/9/4K4 b 3B 1"},
        {"hcp 4 bishops", Codec::HCP, KINGS_ONLY + repeat("1111100", 4) + repeat("010", 43) + "10010",
         "invalid huffman piece code"},
        {"hcp kings on one square", Codec::HCP, "0 0001010 0001010" + repeat("0", 80) + repeat("010", 52) + "10010",
         "9/9/9/9/4k4/9/9/9/9 b - 1"},
        {"hcp box only", Codec::HCP, KINGS_ONLY + hand162, "4k4/9/9/9/9/9/9/9/4K4 b - 1"},

        {"psfen absent black king", Codec::PSFEN, "1 1000101 0010010" + repeat("0", 80) + repeat("010", 52) + "10010",
         "4k4/9/9/9/9/9/9/9/9 w - 1"},
        {"psfen no kings", Codec::PSFEN, "0 1111111 1111111" + repeat("0", 81) + repeat("010", 50) + "10010 10010",
         "9/9/9/9/9/9/9/9/9 b - 1"},
        // A promoted bit in the hand section marks a box piece.
        {"psfen promoted hand code", Codec::PSFEN, KINGS_ONLY + "000 001 011" + repeat("010", 51),
         "4k4/9/9/9/9/9/9/9/4K4 b Pp 1"},
        {"psfen zero bytes", Codec::PSFEN, "", "InvalidCursor"},
        {"psfen board past bit 255", Codec::PSFEN, HEADER + repeat("1", 241), "InvalidCursor"},
        {"psfen hand code past bit 255", Codec::PSFEN, KINGS_ONLY + repeat("010", 53) + "111", "InvalidCursor"},
        {"psfen 3 bishops", Codec::PSFEN, KINGS_ONLY + repeat("1111000", 3) + repeat("010", 47),
         "4k4/9/9/9/9/9/9/9/4K4 b 3B 1"},
        {"psfen 4 bishops", Codec::PSFEN, KINGS_ONLY + repeat("1111000", 4) + repeat("010", 43) + "10010",
         "InvalidPieceCode"},
        {"psfen 32 pawns", Codec::PSFEN, KINGS_ONLY + repeat("000", 32) + repeat("010", 22), "InvalidPieceCode"},
    };
    for (const Case& c : cases) {
        // The target is a middle game with pieces in hand, unlike any expected result, so a
        // decoder that wrote part of its output before failing would be noticed.
        Position pos = load("ln1g3nl/1r1sk1g2/p1pppp1pp/1p4s2/7P1/2P1P4/PPSP1PP1P/2G4R1/LN2KGSNL b Bb2p 31");
        // One applied move puts an entry in the history. Without it, a decoder that cleared the
        // history on failure would go unseen.
        pos.apply_move32(pos.move32_from_move(*move_from_usi("2e2d")));
        const std::string before = pos.sfen();
        const uint64_t key = pos.key();
        Decoded d = decode(c.codec, pos, stream(c.bits), 1);
        if (d.ok) {
            // The check reports the values but not the table row, so the row's name is printed
            // first.
            if (pos.sfen() != c.expected) std::fprintf(stderr, "case %s\n", c.name);
            CHECK_EQ(pos.sfen(), std::string(c.expected));
            // A successful decode sets up a new position, so the earlier move can no longer be
            // taken back.
            CHECK_EQ(pos.state_top(), 0u);
            CHECK(pos.pos_is_ok());
            continue;
        }
        if (d.text != c.expected) std::fprintf(stderr, "case %s\n", c.name);
        CHECK_EQ(d.text, std::string(c.expected));
        CHECK_EQ(pos.sfen(), before);
        CHECK_EQ(pos.key(), key);
        // Still the one move applied above: a refused stream must leave it possible to undo.
        CHECK_EQ(pos.state_top(), 1u);
    }
}

TEST(codecs_refuse_positions_that_do_not_fit) {
    struct Case {
        const char* sfen;
        // SFEN has no letters for these codes, so they are written into the parsed state
        // afterwards. With two of them, the error names the one that comes first in square order,
        // 1b (1) before 5i (44), whatever their order in the table.
        std::vector<std::pair<const char*, int>> raw_pieces;  // squares holding codes that name no piece
        const char* error;
    };
    const Case cases[] = {
        {"9/9/9/9/9/9/9/9/9 b - 1", {}, "a king is missing"},
        {"4k4/9/9/9/9/9/9/9/9 b 2R2B4G4S4N4L18P 1", {}, "a king is missing"},
        {"4k4/9/9/9/9/9/9/9/4K4 b 19P 1", {}, "more pieces than a game has"},
        {"4k4/9/9/9/4+P4/9/9/9/4K4 b 9P9p 1", {}, "more pieces than a game has"},
        {"4k4/9/9/9/4+B4/9/9/9/4K4 b 2B 1", {}, "more pieces than a game has"},
        {"4k4/9/9/9/9/9/9/9/3KK4 b - 1", {}, "more pieces than a game has"},
        {"8k/9/9/9/9/9/9/9/K8 b - 1", {{"5e", 15}}, "piece code 15 on square 5e names no piece"},
        {"8k/9/9/9/9/9/9/9/K8 b - 1", {{"5i", 31}, {"1b", 16}}, "piece code 16 on square 1b names no piece"},
        // A full set leaves no box codes: only the stream's length shows it.
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", {{"5e", 15}},
         "piece code 15 on square 5e names no piece"},
    };
    for (const Case& c : cases) {
        PositionState s;
        CHECK(!parse_sfen(c.sfen, s));
        for (auto [square, code] : c.raw_pieces) s.board[sq(square)] = Piece(code);
        Position pos;
        // Setting the state accepts these boards. It is the encoders that must refuse them.
        CHECK(!pos.set_position_state(s));
        // Both encoders share a signature and give the same error text, so one expected string
        // serves for the two.
        for (auto encode : {to_huffman_coded_pos, to_packed_sfen}) {
            PositionBytes out{};
            auto e = encode(pos, out);
            CHECK_EQ(e ? to_string(*e) : "encoded", std::string(c.error));
            // A refused position leaves the output untouched, still all zeros here, so a caller
            // never gets half a stream.
            CHECK(out == PositionBytes{});
        }
    }
}
