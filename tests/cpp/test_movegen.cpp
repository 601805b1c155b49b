#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/initial_positions.h"
#include "board/movegen/generate.h"
#include "board/position/position.h"
#include "check.h"
#include "positions.h"
#include "reference.h"

using namespace zelkor;

namespace {

std::string joined(const MoveList& list) {
    std::string s;
    for (Move m : list) s += std::string(s.empty() ? "" : " ") + std::string(move_to_usi(m).view());
    return s;
}

std::string legal(const Position& pos) {
    MoveList list;
    generate_legal(pos, list);
    return joined(list);
}

std::string pseudo(const Position& pos) {
    MoveList list;
    generate_pseudo_legal(pos, list);
    return joined(list);
}

uint64_t perft(Position& pos, int depth) {
    MoveList list;
    generate_legal(pos, list);
    if (depth == 1) return list.size();
    uint64_t n = 0;
    for (Move m : list) {
        Move32 m32 = pos.move32_from_generated(m);
        pos.apply_move32(m32);
        n += perft(pos, depth - 1);
        pos.undo_move32(m32);
    }
    return n;
}

std::vector<Move> sorted(const MoveList& list) {
    std::vector<Move> v(list.begin(), list.end());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(perft_counts_from_the_data_file) {
    std::ifstream in(ZELKOR_TEST_DATA_DIR "/perft.txt");
    CHECK(in.good());
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t a = line.find(','), b = line.find(',', a + 1);
        std::string sfen = line.substr(0, a);
        int depth = std::stoi(line.substr(a + 1, b - a - 1));
        uint64_t count = std::stoull(line.substr(b + 1));
        if (count > 1'000'000) continue;  // the deep counts belong to the perft tool
        Position pos = load(sfen);
        CHECK_EQ(perft(pos, depth), count);
        ++checked;
    }
    CHECK(checked >= 6);
}

TEST(start_position_emission_order) {
    CHECK_EQ(legal(hirate_position()),
             std::string("1g1f 2g2f 3g3f 4g4f 5g5f 6g6f 7g7f 8g8f 9g9f 1i1h 9i9h 3i3h 3i4h 7i6h 7i7h "
                         "2h1h 2h3h 2h4h 2h5h 2h6h 2h7h 4i3h 4i4h 4i5h 5i4h 5i5h 5i6h 6i5h 6i6h 6i7h"));
}

TEST(promotion_emission_order) {
    struct {
        const char* sfen;
        const char* moves;
    } cases[] = {
        // A pawn to rank b: promotion first; to rank a: promotion only.
        {"4k4/9/9/8P/9/9/9/9/4K4 b - 1", "1d1c+ 1d1c"},
        {"4k4/8P/9/9/9/9/9/9/4K4 b - 1", "1b1a+"},
        // A lance: every promotion first, then every plain move short of rank a.
        {"4k4/9/9/9/8L/9/9/9/4K4 b - 1", "1e1a+ 1e1b+ 1e1c+ 1e1b 1e1c 1e1d"},
        // Knights: into rank c both forms, into rank b promotion only.
        {"4k4/9/9/9/7N1/9/9/9/4K4 b - 1", "2e1c+ 2e1c 2e3c+ 2e3c"},
        {"4k4/9/9/7N1/9/9/9/9/4K4 b - 1", "2d1b+ 2d3b+"},
        // A silver outside the zone: zone targets in both forms, then the rest.
        {"4k4/9/9/7S1/9/9/9/9/4K4 b - 1", "2d1c+ 2d1c 2d2c+ 2d2c 2d3c+ 2d3c 2d1e 2d3e"},
        // A bishop from outside: zone targets in both forms, then the rest.
        {"4k4/9/9/9/9/9/9/7B1/4K4 b - 1", "2h7c+ 2h7c 2h8b+ 2h8b 2h9a+ 2h9a 2h1g 2h1i 2h3g 2h3i 2h4f 2h5e 2h6d"},
        // White pieces promote in ranks g..i.
        {"4k4/9/9/9/9/p8/9/9/4K4 w - 1", "9f9g+ 9f9g"},
    };
    for (const auto& c : cases) {
        Position pos = load(c.sfen);
        std::string moves = legal(pos);
        // Keep only the moves of the piece under test (not the kings).
        std::string own;
        std::istringstream is(moves);
        for (std::string m; is >> m;)
            if (m.compare(0, 2, pos.side_to_move() == BLACK ? "5i" : "5a") != 0)
                own += (own.empty() ? "" : " ") + m;
        CHECK_EQ(own, std::string(c.moves));
    }
}

TEST(drop_emission_order) {
    // Knight and gold in hand: gold on rank a, gold on rank b, then both.
    Position pos = load("k8/9/9/9/9/9/9/9/8K b NG 1");
    MoveList list;
    generate_legal(pos, list);
    std::vector<std::string> drops;
    for (Move m : list)
        if (is_drop(m)) drops.push_back(std::string(move_to_usi(m).view()));
    CHECK_EQ(drops.size(), size_t(8 + 9 + 2 * 62));
    CHECK_EQ(drops[0], std::string("G*1a"));
    CHECK_EQ(drops[7], std::string("G*8a"));  // 9a holds the white king
    CHECK_EQ(drops[8], std::string("G*1b"));
    CHECK_EQ(drops[16], std::string("G*9b"));
    CHECK_EQ(drops[17], std::string("N*1c"));
    CHECK_EQ(drops[18], std::string("G*1c"));
    CHECK_EQ(drops.back(), std::string("G*9i"));

    // All six kinds: N L S G B R per square; pawn drops come first.
    Position all = load("k8/9/9/9/9/9/9/9/8K b RBGSNLP 1");
    generate_legal(all, list);
    std::string s = joined(list);
    CHECK(s.find("P*1b") < s.find("S*1a"));
    CHECK(s.find("S*1a G*1a B*1a R*1a S*2a") != std::string::npos);
    CHECK(s.find("L*1b S*1b G*1b B*1b R*1b") != std::string::npos);
    CHECK(s.find("N*1c L*1c S*1c G*1c B*1c R*1c") != std::string::npos);
}

TEST(evasions_and_the_legality_filter) {
    // Double check: king moves only, in both lists.
    Position dbl = load("4k4/9/3N5/9/9/9/9/9/4L3K w - 1");
    CHECK(dbl.checkers().count() == 2);
    for (const std::string& s : {legal(dbl), pseudo(dbl)}) {
        std::istringstream is(s);
        for (std::string m; is >> m;) CHECK_EQ(m.substr(0, 2), std::string("5a"));
    }
    // Single check by a rook: the pseudo list keeps a king move onto a
    // square covered by another piece; the legal list drops it.
    Position single = load("4k4/9/9/9/9/9/9/3R5/4K4 b G 1");
    CHECK(pseudo(single) == legal(single));
    Position chk = load("3gk4/9/9/9/2B1R4/9/9/9/4K4 w - 1");
    CHECK(pseudo(chk).find("5a4b") != std::string::npos);
    CHECK(legal(chk).find("5a4b") == std::string::npos);
    CHECK(pseudo(chk).rfind("5a4a 5a4b 5a6b 6a5b", 0) == 0);  // king moves first
    // Interpositions and drops between the checker and the king.
    Position block = load("4k4/9/9/9/4R4/9/9/9/4K4 w gp 1");
    std::string b = legal(block);
    CHECK(b.find("P*5b P*5c P*5d G*5b G*5c G*5d") != std::string::npos);

    // A pinned piece: off-line moves are pseudo-legal only, and removing them
    // moves the last move into their slots.
    Position pin = load("4k4/9/9/9/9/4r4/4G4/9/4K3P b - 1");
    std::string p = pseudo(pin), l = legal(pin);
    CHECK_EQ(p, std::string("1i1h 5g4f 5g4g 5g5f 5g5h 5g6f 5g6g 5i4h 5i4i 5i5h 5i6h 5i6i"));
    CHECK_EQ(l, std::string("1i1h 5i6i 5i6h 5g5f 5g5h 5i5h 5i4i 5i4h"));
}

TEST(pawn_drop_mate) {
    const Move drop = make_drop(PAWN, sq("1b"));
    // The gold on 1c supports the pawn and covers 2b, the silver covers 2a.
    Position mate = load("8k/6S2/8G/9/9/9/9/9/4K4 b P 1");
    CHECK(legal(mate).find("P*1b") == std::string::npos);
    CHECK(pseudo(mate).find("P*1b") == std::string::npos);
    CHECK(!mate.is_legal_move(drop));
    // Twin: a white silver on 2a can take the pawn, so the drop only checks.
    Position twin = load("7sk/6S2/8G/9/9/9/9/9/4K4 b P 1");
    CHECK(legal(twin).find("P*1b") != std::string::npos);
    CHECK(twin.is_legal_move(drop));
    // Unsupported: the king takes the pawn.
    CHECK(load("8k/9/9/9/9/9/9/9/4K4 b P 1").is_legal_move(drop));
    // The only capturer is pinned along the first rank: mate again.
    CHECK(!load("5R1sk/9/8G/9/9/9/9/9/4K4 b P 1").is_legal_move(drop));
    CHECK(load("5R1sk/9/8G/9/9/9/9/9/4K4 b P 1").is_legal_move(make_drop(PAWN, sq("2e"))));
    // Two pawns on a file: illegal; a promoted pawn does not count.
    CHECK(!load("4k4/9/9/9/9/9/8P/9/4K4 b P 1").is_legal_move(make_drop(PAWN, sq("1e"))));
    CHECK(load("4k4/9/9/9/9/9/8+P/9/4K4 b P 1").is_legal_move(make_drop(PAWN, sq("1e"))));
}

TEST(single_move_legality) {
    struct {
        const char* sfen;
        const char* move;
        bool legal;
    } cases[] = {
        // The king may not step back along the checking line.
        {"9/9/9/9/4k4/9/9/9/4R3K w - 1", "5e5d", false},
        {"9/9/9/9/4k4/9/9/9/4R3K w - 1", "5e4d", true},
        // A pinned rook moves along its pin line, capture of the pinner included.
        {"4k4/9/4r4/9/9/9/4R4/9/4K4 b - 1", "5g5c", true},
        {"4k4/9/4r4/9/9/9/4R4/9/4K4 b - 1", "5g5d", true},
        {"4k4/9/4r4/9/9/9/4R4/9/4K4 b - 1", "5g4g", false},
        // Dead pieces: no drop or plain move that leaves a piece without a move.
        {"4k4/9/9/9/9/9/9/9/4K4 b PLN 1", "P*1a", false},
        {"4k4/9/9/9/9/9/9/9/4K4 b PLN 1", "L*1a", false},
        {"4k4/9/9/9/9/9/9/9/4K4 b PLN 1", "L*1b", true},
        {"4k4/9/9/9/9/9/9/9/4K4 b PLN 1", "N*1b", false},
        {"4k4/9/9/9/9/9/9/9/4K4 b PLN 1", "N*1c", true},
        {"4k4/9/9/8N/9/9/9/9/4K4 b - 1", "1d2b", false},
        {"4k4/9/9/8N/9/9/9/9/4K4 b - 1", "1d2b+", true},
        {"4k4/8P/9/9/9/9/9/9/4K4 b - 1", "1b1a", false},
        {"4k4/8P/9/9/9/9/9/9/4K4 b - 1", "1b1a+", true},
        // Promotion needs the zone at one end of the move.
        {STARTPOS_SFEN.data(), "7g7f+", false},
        {STARTPOS_SFEN.data(), "5i5h", true},
        // Double check: only the king moves.
        {"4k4/9/3N5/9/9/9/9/9/4L3K w g 1", "G*5b", false},
        {"4k4/9/3N5/9/9/9/9/9/4L3K w g 1", "5a4a", true},
        // Single check by a slider: interpose between, nowhere else.
        {"4k4/9/9/9/4R4/9/9/9/4K4 w g 1", "G*5c", true},
        {"4k4/9/9/9/4R4/9/9/9/4K4 w g 1", "G*4c", false},
        {"4k4/9/9/9/4R4/9/9/9/4K4 w g 1", "G*5f", false},
        // Without a king of its own the side may make any pseudo-legal move.
        {"4k4/9/9/9/9/9/9/4r4/4G4 b - 1", "5i4h", true},
        // Hands are checked for drops; boards for moves.
        {STARTPOS_SFEN.data(), "P*5e", false},
        {STARTPOS_SFEN.data(), "5e5d", false},
    };
    for (const auto& c : cases) {
        Position pos = load(c.sfen);
        Move m = *move_from_usi(c.move);
        CHECK_EQ(pos.is_legal_move(m), c.legal);
        CHECK_EQ(pos.is_legal_move32(pos.move32_from_move(m)), c.legal);
        CHECK_EQ(LegalMoveList(pos).contains(m), c.legal);
    }
    // The Move32 form also checks the piece it claims.
    Position start = hirate_position();
    Move m = *move_from_usi("7g7f");
    CHECK(start.is_legal_move(m));
    CHECK(!start.is_legal_move32(make_move32(from_sq(m), to_sq(m), W_PAWN)));
    CHECK(!start.is_legal_move32(make_move32(from_sq(m), to_sq(m), B_LANCE)));
}

TEST(no_legal_moves_is_an_empty_list) {
    Position mated = load("8k/7G1/7P1/9/9/9/9/9/4K4 w - 1");
    CHECK_EQ(legal(mated), std::string());
    CHECK(mated.is_mated());
    CHECK(!hirate_position().is_mated());
}

// Every generated list, in random games from quiet and busy positions, equals
// the slow reference; the single-move test accepts exactly the listed moves;
// the pseudo-legal list contains the legal one.
TEST(generation_matches_the_reference_in_random_games) {
    const char* starts[] = {
        STARTPOS_SFEN.data(),
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
        "4k4/9/9/9/9/9/9/9/4K4 b RBGSNLPrbgsnlp 1",
        "ln5nl/2r2gk2/p2pspbpp/2p3p2/1p3P1P1/2P1S1P2/PPBP1GN1P/2G4R1/LN2K3L b GSPsp 1",
        // 634 moves: a full hand over an almost empty board, sliders in the zone.
        "R7R/1S1S1S1S1/3B1B3/1S5S1/9/3K5/9/9/LkL1L1L1L b RBGSNLP 1",
    };
    std::mt19937_64 rng(1);
    int positions = 0;
    for (const char* sfen : starts)
        for (int game = 0; game < 6; ++game) {
            Position pos = load(sfen);
            for (int ply = 0; ply < 120; ++ply) {
                MoveList list, pseudo_list;
                generate_legal(pos, list);
                generate_pseudo_legal(pos, pseudo_list);
                auto expected = reference::legal_moves(pos.position_state());
                CHECK(sorted(list) == expected);
                std::vector<Move> p = sorted(pseudo_list);
                CHECK(std::includes(p.begin(), p.end(), expected.begin(), expected.end()));
                // Filtering the pseudo list again gives the legal list.
                retain_generated_legal_for_color(pos, pseudo_list);
                CHECK(joined(pseudo_list) == joined(list));
                for (int from = 0; from < SQUARE_NB + 7; ++from)
                    for (int to = 0; to < SQUARE_NB; ++to)
                        for (int promo = 0; promo < 2; ++promo) {
                            Move m = from < SQUARE_NB
                                         ? Move((from << 7) | to | (promo ? MOVE_PROMOTION_FLAG : 0))
                                         : make_drop(PieceType(from - SQUARE_NB + 1), Square(to));
                            if (promo && from >= SQUARE_NB) continue;
                            bool listed = std::binary_search(expected.begin(), expected.end(), m);
                            CHECK_EQ(pos.is_legal_move(m), listed);
                            CHECK_EQ(pos.is_legal_move32(pos.move32_from_move(m)), listed);
                        }
                ++positions;
                if (list.empty()) break;
                Move32 m = pos.move32_from_generated(list[rng() % list.size()]);
                CHECK_EQ(pos.gives_check(m), reference::attacked(
                    reference::apply(pos.position_state(), move16(m)),
                    pos.king_square(~pos.side_to_move()), pos.side_to_move()) &&
                    pos.king_square(~pos.side_to_move()) != SQ_NONE);
                pos.apply_move32(m);
            }
        }
    CHECK(positions > 1000);
}
