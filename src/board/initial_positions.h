#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zelkor {

inline constexpr std::string_view STARTPOS_SFEN = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

// The even game, the empty board and the handicaps, recognised by their
// exact SFEN (move number and side to move included). In every handicap
// white gives up pieces and moves first.
enum class InitialPosition : uint8_t {
    HIRATE,
    EMPTY,
    KYO,
    RIGHT_KYO,
    KAKU,
    HISHA,
    HIKYO,
    NIMAI,
    SANMAI,
    YONMAI,
    GOMAI,
    LEFT_GOMAI,
    ROKUMAI,
    HACHIMAI,
    JUMAI,
    OTHER,
};

inline constexpr int INITIAL_POSITION_NB = 15;

struct InitialPositionInfo {
    std::string_view name;  // as written in records; empty for the empty board
    std::string_view sfen;
};

extern const std::array<InitialPositionInfo, INITIAL_POSITION_NB> INITIAL_POSITIONS;

// The code whose SFEN equals `sfen` byte for byte, else OTHER.
InitialPosition initial_position_from_sfen(std::string_view sfen);
// The handicap name of a record header; empty for EMPTY and OTHER.
std::string_view initial_position_name(InitialPosition p);
std::string_view initial_position_sfen(InitialPosition p);

}  // namespace zelkor
