#pragma once
// The Japanese characters of game records and diagrams: kanji numerals for
// ranks and counts, full-width digits for files, and the pieces' names.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/text.h"
#include "types/piece.h"

namespace zelkor {

// 〇 and 一 to 九 by value, 十 at 10.
inline constexpr std::array<std::string_view, 11> KANJI_NUMERALS = {
    "〇", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十",
};

inline constexpr std::array<std::string_view, 10> FULLWIDTH_DIGITS = {
    "０", "１", "２", "３", "４", "５", "６", "７", "８", "９",
};

// 0..9 for 〇 (or 零) and 一..九, 10 for 十; -1 for any other character.
constexpr int kanji_numeral_value(char32_t c) {
    switch (c) {
    case U'〇': case U'零': return 0;
    case U'一': return 1;
    case U'二': return 2;
    case U'三': return 3;
    case U'四': return 4;
    case U'五': return 5;
    case U'六': return 6;
    case U'七': return 7;
    case U'八': return 8;
    case U'九': return 9;
    case U'十': return 10;
    default: return -1;
    }
}

// 0..9 for ０..９; -1 for any other character.
constexpr int fullwidth_digit_value(char32_t c) { return c >= U'０' && c <= U'９' ? int(c - U'０') : -1; }

// The numerals of n (0..99) as counts are read aloud, by value: 10 is 十,
// 18 十八, 20 二十, 21 二十一. Returns how many were written.
constexpr int kanji_number_numerals(unsigned n, uint8_t (&out)[3]) {
    if (n < 10) {
        out[0] = uint8_t(n);
        return 1;
    }
    int k = 0;
    if (n >= 20) out[k++] = uint8_t(n / 10);
    out[k++] = 10;
    if (n % 10) out[k++] = uint8_t(n % 10);
    return k;
}

struct KanjiNumber {
    char buf[9];
    uint8_t len;
    constexpr std::string_view view() const { return {buf, len}; }
};

// The text of kanji_number_numerals: "十八" for 18.
constexpr KanjiNumber kanji_number(unsigned n) {
    uint8_t numerals[3];
    int k = kanji_number_numerals(n, numerals);
    KanjiNumber t{};
    for (int i = 0; i < k; ++i)
        for (char c : KANJI_NUMERALS[numerals[i]]) t.buf[t.len++] = c;
    return t;
}

// Reads numerals back as counts are written in records: a digit numeral
// shifts the pending value one decimal place; 十 adds ten times the pending
// value (or ten alone, for none or 一) to the total. Every step saturates at
// 255. Nothing for an empty text or one with any other character.
constexpr std::optional<unsigned> kanji_number_value(std::string_view text) {
    auto sat = [](unsigned v) { return v > 255 ? 255u : v; };
    unsigned total = 0, pending = 0;
    bool any = false;
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        i += size_t(utf8_decode(text, i, c));
        int v = kanji_numeral_value(c);
        if (v < 0) return std::nullopt;
        if (v == 10) {
            total = sat(total + sat((pending < 2 ? 1 : pending) * 10));
            pending = 0;
        } else {
            pending = sat(pending * 10 + unsigned(v));
        }
        any = true;
    }
    if (!any) return std::nullopt;
    return sat(total + pending);
}

// One character per type, as board diagrams draw pieces: 玉 for the king,
// 杏 圭 全 for the promoted lance, knight and silver.
inline constexpr std::array<std::string_view, PIECE_TYPE_NB> PIECE_KANJI = {
    "", "歩", "香", "桂", "銀", "角", "飛", "金", "玉", "と", "杏", "圭", "全", "馬", "龍", "",
};

// As moves name pieces: the promoted lance, knight and silver in two
// characters.
inline constexpr std::array<std::string_view, PIECE_TYPE_NB> PIECE_NAME_KANJI = {
    "", "歩", "香", "桂", "銀", "角", "飛", "金", "玉", "と", "成香", "成桂", "成銀", "馬", "龍", "",
};

struct KanjiPiece {
    PieceType type;
    uint8_t bytes;  // of the name read
};

// The piece named at the start of `text`, in any form records use: those of
// both tables, and 王 and 竜. Two-character names are tried first.
constexpr std::optional<KanjiPiece> read_piece_kanji(std::string_view text) {
    for (unsigned pt = PRO_LANCE; pt <= PRO_SILVER; ++pt)
        if (text.starts_with(PIECE_NAME_KANJI[pt])) return KanjiPiece{PieceType(pt), uint8_t(PIECE_NAME_KANJI[pt].size())};
    for (unsigned pt = PAWN; pt <= DRAGON; ++pt)
        if (text.starts_with(PIECE_KANJI[pt])) return KanjiPiece{PieceType(pt), uint8_t(PIECE_KANJI[pt].size())};
    if (text.starts_with("王")) return KanjiPiece{KING, 3};
    if (text.starts_with("竜")) return KanjiPiece{DRAGON, 3};
    return std::nullopt;
}

}  // namespace zelkor
