#include "utf8_str.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/utf8_wide.h"

namespace zelkor::py {

namespace {

// Decodes well-formed UTF-8 (shortest forms, no surrogates, nothing above
// U+10FFFF) into `w`, which has room for every character; false at the
// first sequence that is not, leaving the rest unwritten.
template <class Char>
bool fill(const unsigned char* p, size_t n, Char* w) {
    size_t i = 0;
    while (i < n) {
        if constexpr (sizeof(Char) == 2) {
            uint16_t wide[5];
            while (i + 16 <= n && decode_five_wide(p + i, wide)) {
                std::memcpy(w, wide, sizeof wide);
                i += 15;
                w += 5;
            }
        }
        // Runs of three-byte characters (kana, kanji), the bulk of a
        // Japanese text, a four-byte load each; every other case is left to
        // the steps below.
        while (i + 4 <= n) {
            uint32_t bytes;
            std::memcpy(&bytes, p + i, 4);  // the first byte lowest
            if ((bytes & 0xC0C0F0) != 0x8080E0) break;
            uint32_t c = (bytes & 0x0F) << 12 | (bytes & 0x3F00) >> 2 | (bytes >> 16 & 0x3F);
            if (c < 0x800 || c - 0xD800 < 0x800) return false;
            *w++ = Char(c);
            i += 3;
        }
        if (i >= n) break;
        unsigned c = p[i];
        if (c < 0x80) {
            // ASCII, eight bytes a step where it can.
            while (i + 8 <= n) {
                uint64_t word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ull) break;
                for (int k = 0; k < 8; ++k) w[k] = Char(p[i + k]);
                w += 8;
                i += 8;
            }
            while (i < n && p[i] < 0x80) *w++ = Char(p[i++]);
            continue;
        }
        unsigned c1 = i + 1 < n ? p[i + 1] : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            // The second byte's range rules out overlong forms and surrogates.
            unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            if (i + 2 >= n || c1 < lo || c1 > hi || (p[i + 2] & 0xC0) != 0x80) return false;
            *w++ = Char((c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (p[i + 2] & 0x3F));
            i += 3;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if ((c1 & 0xC0) != 0x80) return false;
            *w++ = Char((c & 0x1F) << 6 | (c1 & 0x3F));
            i += 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            if (i + 3 >= n || c1 < lo || c1 > hi || (p[i + 2] & 0xC0) != 0x80 || (p[i + 3] & 0xC0) != 0x80)
                return false;
            *w++ = Char((c & 0x07) << 18 | (c1 & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F));
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

struct Census {
    unsigned char top = 0;  // the largest byte
    size_t chars = 0;       // the bytes that are no continuation byte
};

Census take_census(const unsigned char* p, size_t n) {
    Census census;
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step. A byte that starts a character is, as a signed
    // byte, above 0xBF (-65); the per-lane counts are summed before they
    // can wrap.
    __m128i top = _mm_setzero_si128(), total = _mm_setzero_si128();
    const __m128i last_continuation = _mm_set1_epi8(char(0xBF)), zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        __m128i counts = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            top = _mm_max_epu8(top, v);
            counts = _mm_sub_epi8(counts, _mm_cmpgt_epi8(v, last_continuation));
        }
        total = _mm_add_epi64(total, _mm_sad_epu8(counts, zero));
    }
    alignas(16) unsigned char lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), top);
    for (unsigned char b : lanes) census.top = b > census.top ? b : census.top;
    census.chars = size_t(_mm_cvtsi128_si64(total)) + size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
#endif
    for (; i < n; ++i) {
        census.top = p[i] > census.top ? p[i] : census.top;
        census.chars += (p[i] & 0xC0) != 0x80;
    }
    return census;
}

}  // namespace

// The widest character follows from the largest byte: below C4 every lead
// byte (C2, C3) starts a character below U+0100, below F0 every one starts
// a character below U+10000. A str must be made in the narrowest kind that
// holds its characters, or it would compare unequal to the same text.
PyObject* str_from_utf8(std::string_view utf8) {
    // The interpreter keeps one str for each single character.
    if (utf8.size() <= 1) return PyUnicode_FromStringAndSize(utf8.data(), Py_ssize_t(utf8.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    Census census = take_census(p, n);
    unsigned char top = census.top;
    Py_UCS4 widest = top < 0x80 ? 0x7F : top < 0xC4 ? 0xFF : top < 0xF0 ? 0xFFFF : 0x10FFFF;
    PyObject* s = PyUnicode_New(Py_ssize_t(census.chars), widest);
    if (!s) return nullptr;
    bool ok;
    switch (PyUnicode_KIND(s)) {
    case PyUnicode_1BYTE_KIND:
        if (top < 0x80) {
            std::memcpy(PyUnicode_DATA(s), p, n);
            return s;
        }
        ok = fill(p, n, PyUnicode_1BYTE_DATA(s));
        break;
    case PyUnicode_2BYTE_KIND: ok = fill(p, n, PyUnicode_2BYTE_DATA(s)); break;
    default: ok = fill(p, n, PyUnicode_4BYTE_DATA(s)); break;
    }
    if (ok) return s;
    // The interpreter's decoder names the bad bytes.
    Py_DECREF(s);
    return PyUnicode_DecodeUTF8(utf8.data(), Py_ssize_t(n), nullptr);
}

}  // namespace zelkor::py
