#pragma once

// Shared pieces of the fuzz harnesses: invariant checks that abort with a
// readable message, and a reader that turns the fuzzer's bytes into values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/position/position.h"

// A broken invariant is a finding like a crash: abort so that both libFuzzer
// and the replay driver keep the input.
#define FUZZ_CHECK(cond, ...)                                                          \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n  ", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, __VA_ARGS__);                                         \
            std::fputc('\n', stderr);                                                  \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

namespace zelkor::fuzz {

inline std::string_view as_text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Consumes the input front to back; past the end every read gives zeros, so
// a harness never needs to check the length.
struct FuzzInput {
    const uint8_t* p;
    size_t n;

    bool empty() const { return n == 0; }
    uint8_t u8() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    std::string_view rest() {
        std::string_view s(reinterpret_cast<const char*>(p), n);
        n = 0;
        return s;
    }
};

// Everything a rejected call must leave alone, and what apply then undo must
// bring back.
struct Snapshot {
    PositionState state;
    uint64_t key;
    size_t state_top;
    Move32 last_move;

    explicit Snapshot(const Position& pos)
        : state(pos.position_state()), key(pos.key()), state_top(pos.state_top()), last_move(pos.last_move()) {}
    bool operator==(const Snapshot&) const = default;
    std::string sfen() const { return generate_sfen(state); }
};

inline void check_unchanged(const Snapshot& before, const Position& pos, const char* what) {
    Snapshot now(pos);
    FUZZ_CHECK(now == before, "%s changed the position: %s (key %016llx, top %zu) -> %s (key %016llx, top %zu)",
               what, before.sfen().c_str(), (unsigned long long)before.key, before.state_top, now.sfen().c_str(),
               (unsigned long long)now.key, now.state_top);
}

inline void check_consistent(const Position& pos, const char* what) {
    FUZZ_CHECK(pos.pos_is_ok(), "derived data out of step after %s: %s", what, pos.sfen().c_str());
}

// A position whose side not to move stands in check cannot arise in play:
// moves from it keep the old check out of the incremental checkers, so the
// consistency checks hold only from positions without it.
// Nor can one with two kings of a color: the king square names only one.
inline bool could_arise_in_play(const Position& pos) {
    for (Color c : {BLACK, WHITE})
        if (pos.pieces(c, KING).more_than_one()) return false;
    Color them = ~pos.side_to_move();
    Square k = pos.king_square(them);
    return k == SQ_NONE || !pos.attacked_by_color_fast_for(pos.side_to_move(), k, pos.pieces());
}

// Starting points for the harnesses that play moves: the even game, a
// handicap, positions with hands, checks, pins and promotions.
inline constexpr std::string_view START_POSITIONS[] = {
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
    "lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "lnsgkg1nl/1r5s1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL b Bb 5",
    "7gk/9/7G1/9/9/9/9/9/9 b P 1",
    "4k4/9/9/9/4R4/9/9/9/4K4 w gp 1",
    "+l+n+s+b+r+p3/9/9/9/4k4/9/9/9/4K4 b 2R2B4G4S4N4L18P 65535",
    "8P/7+r1/9/9/4k4/9/9/9/k8 w 2gp 42",
    "4k4/9/9/9/9/9/9/9/9 b 2R2BG4S4N4L9P3g9p 1",
    "ln1g3nl/1r1s1kg2/p1pppp1pp/6p2/1p7/2P6/PPBPPPPPP/2S2SKR1/LN1G1G1NL w b 20",
};
inline constexpr size_t START_POSITION_NB = sizeof(START_POSITIONS) / sizeof(START_POSITIONS[0]);

inline Position start_position(uint8_t choice) {
    Position pos;
    pos.set_sfen(START_POSITIONS[choice % START_POSITION_NB]);
    return pos;
}

}  // namespace zelkor::fuzz
