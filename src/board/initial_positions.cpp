/*
 * Translates between well-known starting positions and their SFEN text through one table indexed
 * by the InitialPosition code. Recognition scans the table for an exact match, while the name and
 * SFEN getters index it directly. OTHER has no row: it is the answer for unknown text, and the
 * getters return an empty view for it.
 */
#include "initial_positions.h"

namespace zelkor {

// Rows must stay in enum order, because the index is cast to the code: row 4 is KAKU.
const std::array<InitialPositionInfo, INITIAL_POSITION_NB> INITIAL_POSITIONS = {{
    {"平手", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"},
    {"", "9/9/9/9/9/9/9/9/9 b - 1"},
    {"香落ち", "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"右香落ち", "1nsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"角落ち", "lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"飛車落ち", "lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"飛香落ち", "lnsgkgsn1/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"二枚落ち", "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"三枚落ち", "lnsgkgsn1/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"四枚落ち", "1nsgkgsn1/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"五枚落ち", "2sgkgsn1/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"左五枚落ち", "1nsgkgs2/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"六枚落ち", "2sgkgs2/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"八枚落ち", "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
    {"十枚落ち", "4k4/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
}};

InitialPosition initial_position_from_sfen(std::string_view sfen) {
    // Only a handful of lengths occur; most texts are turned away by length.
    switch (sfen.size()) {
    // These are the lengths of the table's SFENs: the empty board has 17 characters plus 6 for " b
    // - 1", giving 23. A new row of another length must be added here, or it would never be
    // recognised.
    case 23: case 53: case 55: case 57: case 58: case 59: case 61: case 63: break;
    default: return InitialPosition::OTHER;
    }
    for (size_t i = 0; i < INITIAL_POSITIONS.size(); ++i)
        if (INITIAL_POSITIONS[i].sfen == sfen) return InitialPosition(i);
    return InitialPosition::OTHER;
}

std::string_view initial_position_name(InitialPosition p) {
    return size_t(p) < INITIAL_POSITIONS.size() ? INITIAL_POSITIONS[size_t(p)].name : std::string_view();
}

std::string_view initial_position_sfen(InitialPosition p) {
    return size_t(p) < INITIAL_POSITIONS.size() ? INITIAL_POSITIONS[size_t(p)].sfen : std::string_view();
}

}  // namespace zelkor
