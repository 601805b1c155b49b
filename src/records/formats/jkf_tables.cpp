/*
 * Writes a move as KI2 text and keeps its relative words as code letters, in the order they stand
 * there.
 */
#include "records/formats/jkf_tables.h"

#include "common/text.h"
#include "records/formats/ki2_move.h"

namespace zelkor {

std::string jkf_relative_codes(const Position& pos, Move32 m) {
    std::string ki2, codes;
    // A move that append_ki2_move turns down gives no codes, like one without relative words.
    if (!append_ki2_move(ki2, pos, m)) return codes;
    for (size_t i = 0; i < ki2.size();) {
        char32_t c;
        i += size_t(utf8_decode(ki2, i, c));
        switch (c) {
        case U'右': codes += 'R'; break;
        case U'左': codes += 'L'; break;
        case U'直': codes += 'C'; break;
        case U'上': codes += 'U'; break;
        case U'引': codes += 'D'; break;
        case U'寄': codes += 'M'; break;
        default: break;
        }
    }
    return codes;
}

}  // namespace zelkor
