#include "common/shift_jis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/cp932_table.h"
#include "common/text.h"
#include "common/utf8_wide.h"

namespace zelkor {

namespace {

constexpr int lead_row(unsigned char b) {
    if (b >= 0x81 && b <= 0x9F) return b - 0x81;
    if (b >= 0xE0 && b <= 0xFC) return b - 0xE0 + 31;
    return -1;
}

constexpr unsigned char row_lead(unsigned row) { return (unsigned char)(row < 31 ? 0x81 + row : 0xE0 + row - 31); }

constexpr unsigned TRAIL_NB = 189;  // trail bytes 40..FC

// The few codes whose Shift_JIS reading differs from code page 932: JIS
// X 0208's wave dash, double vertical line, minus, cent, pound and not sign.
constexpr char32_t shift_jis_reading(unsigned index, char32_t cp932) {
    switch (index) {
    case 0x20: return U'\u301C';
    case 0x21: return U'\u2016';
    case 0x3C: return U'\u2212';
    case 0x51: return U'\u00A2';
    case 0x52: return U'\u00A3';
    default: return index == 0x8A ? U'\u00AC' : cp932;
    }
}

constexpr bool cp932_only(unsigned index) { return (detail::CP932_ONLY[index / 64] >> (index % 64)) & 1; }

// A double-byte code as its code page 932 reading in UTF-8, ready to be
// stored whole:
//
//   bits  0-23  the UTF-8 bytes, first byte lowest
//   bits 24-26  their number (0: the code is undefined)
//   bit  30     plain Shift_JIS reads the code as another character
//   bit  31     plain Shift_JIS leaves the code undefined
constexpr uint32_t UTF8_LENGTH_SHIFT = 24;
constexpr uint32_t OTHER_IN_SHIFT_JIS = 1u << 30;
constexpr uint32_t NOT_IN_SHIFT_JIS = 1u << 31;

constexpr uint32_t packed_utf8(char32_t c) {
    if (c < 0x80) return c | 1u << UTF8_LENGTH_SHIFT;
    if (c < 0x800) return (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8 | 2u << UTF8_LENGTH_SHIFT;
    return (0xE0 | c >> 12) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16 | 3u << UTF8_LENGTH_SHIFT;
}

constexpr std::array<uint32_t, detail::CP932_DOUBLE_BYTE.size()> make_double_byte_utf8() {
    std::array<uint32_t, detail::CP932_DOUBLE_BYTE.size()> t{};
    for (unsigned i = 0; i < t.size(); ++i) {
        char32_t c = detail::CP932_DOUBLE_BYTE[i];
        if (c == 0) continue;
        t[i] = packed_utf8(c);
        if (cp932_only(i)) t[i] |= NOT_IN_SHIFT_JIS;
        else if (i < TRAIL_NB && shift_jis_reading(i, c) != c) t[i] |= OTHER_IN_SHIFT_JIS;
    }
    return t;
}

constexpr auto DOUBLE_BYTE_UTF8 = make_double_byte_utf8();

// The same codes as rows of all 256 trail bytes behind a row of zeros for
// the bytes that lead no pair, each with a bit per variant that reads it as
// its code page 932 reading: the loop over runs of pairs then takes one
// load and one test a pair. Bits 0-23 hold the UTF-8 bytes as above, bit 28
// is set where code page 932 reads the code so, bit 29 where plain
// Shift_JIS does, and bits 30-31 hold the number of bytes.
constexpr uint32_t AS_IS_IN_CP932 = 1u << 28;
constexpr uint32_t AS_IS_IN_SHIFT_JIS = 1u << 29;
// The number of UTF-8 bytes, in the top bits: a shift alone reads it.
constexpr uint32_t PAIR_LENGTH_SHIFT = 30;
constexpr unsigned PAIR_ROW_NB = 1 + 60;

constexpr std::array<uint32_t, PAIR_ROW_NB * 256> make_pairs() {
    std::array<uint32_t, PAIR_ROW_NB * 256> t{};
    for (unsigned row = 0; row + 1 < PAIR_ROW_NB; ++row) {
        for (unsigned trail = 0; trail < TRAIL_NB; ++trail) {
            uint32_t packed = DOUBLE_BYTE_UTF8[row * TRAIL_NB + trail];
            if (packed == 0) continue;
            uint32_t reading = (packed & 0xFFFFFF) | (packed >> UTF8_LENGTH_SHIFT & 7) << PAIR_LENGTH_SHIFT;
            reading |= AS_IS_IN_CP932;
            if (!(packed & (NOT_IN_SHIFT_JIS | OTHER_IN_SHIFT_JIS))) reading |= AS_IS_IN_SHIFT_JIS;
            t[(row + 1) * 256 + 0x40 + trail] = reading;
        }
    }
    return t;
}

constexpr auto PAIRS = make_pairs();

// Where a byte's row starts in PAIRS.
constexpr std::array<uint16_t, 256> make_pair_rows() {
    std::array<uint16_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        if (int row = lead_row((unsigned char)b); row >= 0) t[b] = uint16_t((unsigned(row) + 1) * 256);
    return t;
}

constexpr auto PAIR_ROWS = make_pair_rows();

// The single bytes code page 932 adds: 80, A0 and FD..FF.
constexpr char32_t cp932_single_byte(unsigned char b) {
    if (b == 0x80) return 0x80;
    if (b == 0xA0) return 0xF8F0;
    return b >= 0xFD ? char32_t(0xF8F1 + (b - 0xFD)) : 0;
}

// Every code point below U+10000 as the code a variant writes for it (below
// 0x100 one byte, above two), 0 where it has none. Where several codes read
// as the same character, the codecs write the lowest. Code page 932 also
// writes the six characters of plain Shift_JIS's own readings; plain
// Shift_JIS writes the yen sign and the overline as the ASCII bytes its
// JIS-Roman half reads them as.
using CodeTable = std::array<uint16_t, 0x10000>;

CodeTable* make_codes(bool cp932) {
    auto* t = new CodeTable{};
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        if (b >= 0xA1 && b <= 0xDF) (*t)[0xFF61 + (b - 0xA1)] = uint16_t(b);
        else if (char32_t c = cp932 ? cp932_single_byte((unsigned char)b) : 0) (*t)[c] = uint16_t(b);
    }
    for (unsigned i = 0; i < detail::CP932_DOUBLE_BYTE.size(); ++i) {
        char32_t c = detail::CP932_DOUBLE_BYTE[i];
        if (c == 0) continue;
        uint16_t code = uint16_t(row_lead(i / TRAIL_NB) << 8 | (0x40 + i % TRAIL_NB));
        char32_t jis = i < TRAIL_NB ? shift_jis_reading(i, c) : c;
        if (cp932) {
            if ((*t)[c] == 0) (*t)[c] = code;
            if ((*t)[jis] == 0) (*t)[jis] = code;
        } else if (!cp932_only(i) && (*t)[jis] == 0) {
            (*t)[jis] = code;
        }
    }
    if (!cp932) {
        (*t)[0xA5] = 0x5C;
        (*t)[0x203E] = 0x7E;
    }
    return t;
}

// Built once, on first use.
const CodeTable& codes(ShiftJisVariant variant) {
    static const CodeTable* shift_jis = make_codes(false);
    static const CodeTable* cp932 = make_codes(true);
    return variant == ShiftJisVariant::CP932 ? *cp932 : *shift_jis;
}

// Copies the ASCII run at p[i] as it stands, as far as there is room before
// `limit`: eight bytes at a time where it can, each word stored whole and
// only its bytes before the first non-ASCII one kept.
inline void copy_ascii(const unsigned char* p, size_t& i, size_t n, char*& w, const char* limit) {
    while (i + 8 <= n && size_t(limit - w) >= 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        std::memcpy(w, &word, 8);
        uint64_t high = word & 0x8080808080808080ull;
        if (high) {
            // Little-endian: the first byte in memory is the lowest.
            size_t kept = size_t(std::countr_zero(high)) / 8;
            w += kept;
            i += kept;
            return;
        }
        w += 8;
        i += 8;
    }
    while (i < n && p[i] < 0x80 && w < limit) *w++ = char(p[i++]);
}

// Writes the double-byte codes of the five three-byte characters at `p`
// (sixteen bytes readable) at `w`, where sixteen bytes are stored and the
// first ten kept; false, with nothing kept, when the bytes are not five
// such characters or one of them has no double-byte code. Always false
// where the instructions it needs are missing.
inline bool encode_five_wide(const unsigned char* p, const uint16_t* code_of, char* w) {
#if defined(__SSSE3__)
    __m128i c;
    if (!five_wide_code_points(p, c)) return false;
    __m128i code = _mm_cvtsi32_si128(code_of[_mm_extract_epi16(c, 0)]);
    code = _mm_insert_epi16(code, code_of[_mm_extract_epi16(c, 1)], 1);
    code = _mm_insert_epi16(code, code_of[_mm_extract_epi16(c, 2)], 2);
    code = _mm_insert_epi16(code, code_of[_mm_extract_epi16(c, 3)], 3);
    code = _mm_insert_epi16(code, code_of[_mm_extract_epi16(c, 4)], 4);
    // A single-byte code, or none, has no high byte.
    const __m128i narrow = _mm_cmpeq_epi16(_mm_srli_epi16(code, 8), _mm_setzero_si128());
    if (_mm_movemask_epi8(narrow) & 0x3FF) return false;
    const __m128i big_endian = _mm_shuffle_epi8(code, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, -1, -1, -1, -1, -1, -1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), big_endian);
    return true;
#else
    (void)p;
    (void)code_of;
    (void)w;
    return false;
#endif
}

}  // namespace

// The output is written through a pointer into a string sized ahead (one
// and a half bytes per byte covers text of kanji and ASCII), and grown
// only when half-width katakana, three bytes for one, need more.
template <class Bytes>
bool decode_shift_jis(std::string_view bytes, ShiftJisVariant variant, Bytes& out, size_t& bad_at) {
    const size_t start = out.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    const bool cp932 = variant == ShiftJisVariant::CP932;
    const uint32_t differs = cp932 ? 0 : NOT_IN_SHIFT_JIS | OTHER_IN_SHIFT_JIS;
    const uint32_t as_is = cp932 ? AS_IS_IN_CP932 : AS_IS_IN_SHIFT_JIS;
    out.resize(start + n + n / 2 + 16);
    char* w = out.data() + start;
    char* limit = out.data() + out.size();
    auto put = [&w](uint32_t packed) {
        std::memcpy(w, &packed, 4);
        w += (packed >> UTF8_LENGTH_SHIFT) & 7;
    };
    auto fail = [&](size_t at) {
        out.resize(start);
        bad_at = at;
        return false;
    };
    for (size_t i = 0; i < n;) {
        if (size_t(limit - w) < 16) {
            size_t used = size_t(w - out.data());
            out.resize(std::max(out.size() * 2, used + 16));
            w = out.data() + used;
            limit = out.data() + out.size();
        }
        // Runs of double-byte characters, the bulk of a Japanese text, go
        // through this loop; it leaves every other case to the steps below.
        // A pair writes four bytes and keeps at most three, so the room
        // bounds the run with the input. Two pairs a step from one load,
        // then the last one, or the one before a byte that ends the run.
        size_t pairs = std::min((n - i) / 2, (size_t(limit - w) - 1) / 3);
        for (; pairs >= 2; pairs -= 2) {
            uint32_t four;
            std::memcpy(&four, p + i, 4);
            uint32_t first = PAIRS[PAIR_ROWS[four & 0xFF] + (four >> 8 & 0xFF)];
            uint32_t second = PAIRS[PAIR_ROWS[four >> 16 & 0xFF] + (four >> 24)];
            if (!(first & second & as_is)) break;
            std::memcpy(w, &first, 4);
            w += first >> PAIR_LENGTH_SHIFT;
            std::memcpy(w, &second, 4);
            w += second >> PAIR_LENGTH_SHIFT;
            i += 4;
        }
        for (; pairs > 0; --pairs) {
            uint32_t packed = PAIRS[PAIR_ROWS[p[i]] + p[i + 1]];
            if (!(packed & as_is)) break;
            std::memcpy(w, &packed, 4);
            w += packed >> PAIR_LENGTH_SHIFT;
            i += 2;
        }
        if (i >= n) break;
        if (size_t(limit - w) < 16) continue;
        unsigned char b = p[i];
        if (b < 0x80) {
            copy_ascii(p, i, n, w, limit);
            continue;
        }
        if (int row = lead_row(b); row >= 0) {
            unsigned trail = i + 1 < n ? unsigned(p[i + 1]) - 0x40 : TRAIL_NB;
            unsigned index = unsigned(row) * TRAIL_NB + trail;
            uint32_t packed = trail < TRAIL_NB ? DOUBLE_BYTE_UTF8[index] : 0;
            if (packed & differs) {
                if (packed & NOT_IN_SHIFT_JIS) return fail(i);
                packed = packed_utf8(shift_jis_reading(index, 0));
            }
            if (packed == 0) return fail(i);
            put(packed);
            i += 2;
        } else if (b >= 0xA1 && b <= 0xDF) {  // half-width katakana
            put(packed_utf8(char32_t(0xFF61 + (b - 0xA1))));
            ++i;
        } else if (char32_t c = cp932 ? cp932_single_byte(b) : 0) {
            put(packed_utf8(c));
            ++i;
        } else {
            return fail(i);
        }
    }
    out.resize(size_t(w - out.data()));
    return true;
}

template <class Bytes>
bool encode_shift_jis(std::string_view text, ShiftJisVariant variant, Bytes& out) {
    const size_t start = out.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    const uint16_t* code_of = codes(variant).data();
    // No character takes more bytes than its UTF-8: the output never runs
    // ahead of the input, so room for the text takes every write, the
    // whole words of copy_ascii included.
    out.resize(start + n);
    char* w = out.data() + start;
    const char* limit = out.data() + out.size();
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            copy_ascii(p, i, n, w, limit);
            if (i >= n) break;
        }
        // Runs of three-byte characters with double-byte codes, the bulk of
        // a Japanese text, five at a time and then one at a time; every
        // other case is left to the steps below.
        // The sixteen bytes stored fit: the output never runs ahead of the
        // input, which has sixteen bytes left.
        while (i + 16 <= n && encode_five_wide(p + i, code_of, w)) {
            w += 10;
            i += 15;
        }
        // One word a character: its three bytes and the next one.
        while (i + 4 <= n) {
            uint32_t word;
            std::memcpy(&word, p + i, 4);
            if ((word & 0xC0C0F0) != 0x8080E0) break;
            char32_t c = (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F);
            uint16_t code = code_of[c];
            if (c < 0x800 || code < 0x100) break;
            uint16_t big_endian = uint16_t(code << 8 | code >> 8);
            std::memcpy(w, &big_endian, 2);
            w += 2;
            i += 3;
        }
        if (i >= n) break;
        unsigned char b = p[i];
        if (b < 0x80) continue;
        // Two- and three-byte UTF-8 only: nothing past U+FFFF has a code.
        // An overlong form reads as 0, which has none.
        char32_t c = 0;
        if (b >= 0xE0 && b <= 0xEF && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            c = char32_t(b & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            if (c < 0x800) c = 0;
            i += 3;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            c = char32_t(b & 0x1F) << 6 | (p[i + 1] & 0x3F);
            i += 2;
        }
        uint16_t code = code_of[c];
        if (code == 0) {
            out.resize(start);
            return false;
        }
        w[0] = char(code >> 8);
        w[code >= 0x100] = char(code & 0xFF);
        w += 1 + (code >= 0x100);
    }
    out.resize(size_t(w - out.data()));
    return true;
}

template bool decode_shift_jis(std::string_view, ShiftJisVariant, std::string&, size_t&);
template bool decode_shift_jis(std::string_view, ShiftJisVariant, DefaultInitVector<char>&, size_t&);
template bool encode_shift_jis(std::string_view, ShiftJisVariant, std::string&);
template bool encode_shift_jis(std::string_view, ShiftJisVariant, DefaultInitVector<char>&);

}  // namespace zelkor
