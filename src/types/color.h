/*
 * Colors are 0 and 1, so flipping the low bit of one gives the other side.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace zelkor {

// Black (sente) moves first.
enum Color : uint8_t { BLACK = 0, WHITE = 1, COLOR_NB = 2 };

constexpr Color operator~(Color c) { return Color(c ^ 1); }

constexpr std::string_view color_display(Color c) { return c == BLACK ? "Black" : "White"; }

}  // namespace zelkor
