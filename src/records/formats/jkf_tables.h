#pragma once
// The names JKF gives to start positions, pieces and terminals, shared by
// the writer and the reader.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "board/position/position.h"
#include "records/record.h"
#include "types/piece.h"

namespace zelkor {

struct JkfPreset {
    std::string_view name;
    std::string_view sfen;
};

inline constexpr std::array<JkfPreset, 14> JKF_PRESETS = {{
    {"HIRATE", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"},
    {"KY", "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"KY_R", "1nsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"KA", "lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"HI", "lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"HIKY", "lnsgkgsn1/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"2", "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"3", "lnsgkgsn1/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"4", "1nsgkgsn1/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"5", "2sgkgsn1/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"5_L", "1nsgkgs2/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"6", "2sgkgs2/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"8", "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"10", "4k4/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
}};

// By piece type: FU KY KE GI KA HI KI OU TO NY NK NG UM RY.
inline constexpr std::array<std::string_view, 15> JKF_PIECE_NAMES = {
    "", "FU", "KY", "KE", "GI", "KA", "HI", "KI", "OU", "TO", "NY", "NK", "NG", "UM", "RY",
};

constexpr std::optional<PieceType> jkf_piece_type(std::string_view name) {
    for (unsigned pt = PAWN; pt <= DRAGON; ++pt)
        if (JKF_PIECE_NAMES[pt] == name) return PieceType(pt);
    return std::nullopt;
}

// The "special" of each terminal kind but UNKNOWN, which writes its own name.
constexpr std::string_view jkf_special_name(SpecialMoveKind k) {
    switch (k) {
    case SpecialMoveKind::INTERRUPT: return "CHUDAN";
    case SpecialMoveKind::RESIGN: return "TORYO";
    case SpecialMoveKind::MAX_MOVES: return "MAX_MOVES";
    case SpecialMoveKind::IMPASSE: return "JISHOGI";
    case SpecialMoveKind::DRAW: return "HIKIWAKE";
    case SpecialMoveKind::REPETITION_DRAW: return "SENNICHITE";
    case SpecialMoveKind::MATE: return "TSUMI";
    case SpecialMoveKind::NO_MATE: return "FUZUMI";
    case SpecialMoveKind::TIMEOUT: return "TIME_UP";
    case SpecialMoveKind::FOUL_WIN:
    case SpecialMoveKind::FOUL_LOSE: return "ILLEGAL_MOVE";
    case SpecialMoveKind::ENTERING_OF_KING:
    case SpecialMoveKind::WIN_BY_DEFAULT:
    case SpecialMoveKind::LOSE_BY_DEFAULT:
    case SpecialMoveKind::TRY: return "KACHI";
    default: return {};
    }
}

// The relative words of a board move's KI2 text as JKF codes: 右 R, 左 L,
// 直 C, 上 U, 引 D, 寄 M (打 H does not occur in board moves).
std::string jkf_relative_codes(const Position& pos, Move32 m);

}  // namespace zelkor
