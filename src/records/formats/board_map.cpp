#include "records/formats/board_map.h"

#include "board/parser.h"
#include "types/hand.h"

namespace zelkor {

std::string board_map_sfen(const BoardMap& map, Color side_to_move) {
    // The board part as the SFEN writer makes it, with empty hands: the
    // counts here may exceed what a Hand holds, so they are written apart.
    Hand no_hands[COLOR_NB]{};
    std::string s = generate_sfen(map.squares.data(), no_hands, side_to_move, std::nullopt);
    s.pop_back();  // the "-" of the empty hands
    constexpr PieceType ORDER[7] = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};
    constexpr std::string_view LETTERS = "?PLNSBRG";
    size_t hand_start = s.size();
    for (Color c : {BLACK, WHITE})
        for (PieceType pt : ORDER) {
            uint32_t k = map.hands[c][pt];
            if (!k) continue;
            if (k > 1) s += std::to_string(k);
            s += c == BLACK ? LETTERS[pt] : char(LETTERS[pt] | 0x20);
        }
    if (s.size() == hand_start) s += '-';
    s += " 1";
    return s;
}

}  // namespace zelkor
