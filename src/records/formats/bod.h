#pragma once
// BOD board diagrams: the hands, the file row, nine ranks between borders.
#include <string>
#include <vector>

#include "board/position/position.h"

namespace zelkor {

// The diagram as KIF and KI2 texts embed it: white's hand, the board,
// black's hand and the side to move (hands listed from 歩 to 飛).
void append_record_bod(std::vector<std::string>& lines, const Position& pos);

}  // namespace zelkor
