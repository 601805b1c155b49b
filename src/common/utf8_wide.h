#pragma once
// Runs of three-byte UTF-8 characters (kana and kanji, the bulk of a
// Japanese text) decoded five at a time.
#include <cstdint>

#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

namespace zelkor {

#if defined(__SSSE3__)
// The code points of the five three-byte characters at `p`, which must have
// sixteen readable bytes, in the first five 16-bit lanes of `out`; false
// when the first fifteen bytes are not five well-formed three-byte
// characters (an overlong form or a surrogate among them included).
inline bool five_wide_code_points(const unsigned char* p, __m128i& out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i shape = _mm_setr_epi8(char(0xF0), char(0xC0), char(0xC0), char(0xF0), char(0xC0), char(0xC0),
                                        char(0xF0), char(0xC0), char(0xC0), char(0xF0), char(0xC0), char(0xC0),
                                        char(0xF0), char(0xC0), char(0xC0), 0);
    const __m128i pattern = _mm_setr_epi8(char(0xE0), char(0x80), char(0x80), char(0xE0), char(0x80), char(0x80),
                                          char(0xE0), char(0x80), char(0x80), char(0xE0), char(0x80), char(0x80),
                                          char(0xE0), char(0x80), char(0x80), 0);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, shape), pattern)) != 0xFFFF) return false;
    // Lane k: the lead byte over the second one, and the third one alone.
    const __m128i leads = _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 4, 3, 7, 6, 10, 9, 13, 12, -1, -1, -1, -1, -1, -1));
    const __m128i lasts = _mm_shuffle_epi8(v, _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1));
    __m128i c = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(leads, _mm_set1_epi16(0x0F00)), 4),
                             _mm_slli_epi16(_mm_and_si128(leads, _mm_set1_epi16(0x003F)), 6));
    c = _mm_or_si128(c, _mm_and_si128(lasts, _mm_set1_epi16(0x003F)));
    // Overlong forms (below U+0800) and surrogates.
    const __m128i top = _mm_and_si128(c, _mm_set1_epi16(short(0xF800)));
    const __m128i bad =
        _mm_or_si128(_mm_cmpeq_epi16(top, _mm_setzero_si128()), _mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800))));
    if (_mm_movemask_epi8(bad) & 0x3FF) return false;
    out = c;
    return true;
}
#endif

// Decodes the five three-byte characters at `p`, which must have sixteen
// readable bytes, into `out`; false, with `out` unwritten, when the first
// fifteen bytes are not five well-formed three-byte characters (an
// overlong form or a surrogate among them included). Always false where the
// instructions it needs are missing, which leaves the work to the caller's
// own loop.
inline bool decode_five_wide(const unsigned char* p, uint16_t (&out)[5]) {
#if defined(__SSSE3__)
    __m128i c;
    if (!five_wide_code_points(p, c)) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), c);
    out[4] = uint16_t(_mm_extract_epi16(c, 4));
    return true;
#else
    (void)p;
    (void)out;
    return false;
#endif
}

}  // namespace zelkor
