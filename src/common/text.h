#pragma once
// Text as the readers meet it: UTF-8 whose white space is any Unicode space,
// split into fields at runs of it or into lines at any of the three line ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zelkor {

// White space as the text readers split and trim at it.
constexpr bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF.
constexpr bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The second byte's range rules out overlong forms, surrogates and
        // values past U+10FFFF; later bytes only need to be continuations.
        unsigned char lo = 0x80, hi = 0xBF, c1 = s[i + 1];
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
        if (c1 < lo || c1 > hi) return false;
        for (size_t k = 2; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Decodes the character at s[i] of valid UTF-8 into `out` and returns its
// byte length; a sequence cut short by the end of `s` stops there.
constexpr int utf8_decode(std::string_view s, size_t i, char32_t& out) {
    unsigned char c = s[i];
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + n > s.size()) n = int(s.size() - i);
    char32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out = v;
    return n;
}

// Appends the UTF-8 bytes of the code point `c`.
inline void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Characters, not bytes, of valid UTF-8.
constexpr size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// An ASCII byte that is no white space ends a trim at once.
constexpr bool is_ascii_non_space(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x80 && u != 0x20 && (u < 0x09 || u > 0x0D);
}

// Whether the character at s[i] is no white space as utf8_decode reads it,
// malformed bytes included, told from its first bytes where they tell it:
// for ASCII, for leads E4..EF (U+4000 and up: kanji, full-width forms) and
// for E3 unless its next two bytes both read as U+3000's (kana, Japanese
// punctuation: 。 and 、 end many lines). A lead cut short by the end of the
// text reads as no space either. False leaves the question to a decoding.
constexpr bool surely_no_space_at(std::string_view s, size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return is_ascii_non_space(s[i]);
    if (b >= 0xE4 && b <= 0xEF) return true;
    auto low_bits = [&](size_t k) { return static_cast<unsigned char>(s[k]) & 0x3F; };
    return b == 0xE3 && (i + 2 >= s.size() || low_bits(i + 1) != 0 || low_bits(i + 2) != 0);
}

constexpr std::string_view trim_unicode_space_start(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    if (b < s.size() && surely_no_space_at(s, b)) return s.substr(b);
    while (b < s.size()) {
        char32_t c;
        int n = utf8_decode(s, b, c);
        if (!is_unicode_space(c)) break;
        b += n;
    }
    return s.substr(b);
}

constexpr std::string_view trim_unicode_space_end(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    if (e > 0 && is_ascii_non_space(s[e - 1])) return s.substr(0, e);
    while (e > 0) {
        size_t k = e - 1;
        while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
        if (surely_no_space_at(s, k)) break;
        char32_t c;
        utf8_decode(s, k, c);
        if (!is_unicode_space(c)) break;
        e = k;
    }
    return s.substr(0, e);
}

constexpr std::string_view trim_unicode_space(std::string_view s) {
    return trim_unicode_space_end(trim_unicode_space_start(s));
}

// Takes the next field of `rest` delimited by runs of Unicode white space;
// false when none is left.
constexpr bool next_field(std::string_view& rest, std::string_view& field) {
    rest = trim_unicode_space_start(rest);
    if (rest.empty()) return false;
    size_t i = 0;
    while (i < rest.size()) {
        char32_t c;
        int n = utf8_decode(rest, i, c);
        if (is_unicode_space(c)) break;
        i += n;
    }
    field = rest.substr(0, i);
    rest.remove_prefix(i);
    return true;
}

// Takes the next line of `rest`, without its end: LF, CR LF or a lone CR.
// False when the text is used up; a final line end starts no further line.
constexpr bool next_line(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    // One search per line-end character (vectorised) rather than
    // find_first_of, which tests every character against the set in turn; a
    // window at a time, so that a text whose lines end in CR alone is not
    // searched to its end for an LF on every line.
    constexpr size_t WINDOW = 512;
    size_t end = std::string_view::npos;
    for (size_t at = 0; at < rest.size(); at += WINDOW) {
        std::string_view window = rest.substr(at, WINDOW);
        // A CR is looked for only before the first LF: in a text of LF
        // lines that is the line itself.
        size_t lf = window.find('\n');
        size_t hit = std::min(lf, window.substr(0, lf).find('\r'));
        if (hit != std::string_view::npos) {
            end = at + hit;
            break;
        }
    }
    if (end == std::string_view::npos) {
        line = rest;
        rest = {};
        return true;
    }
    line = rest.substr(0, end);
    size_t skip = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1;
    rest.remove_prefix(end + skip);
    return true;
}

// Where `part` first stands in `text`, as std::string_view::find says, by a
// search for its first byte (vectorised) rather than a comparison at every
// place.
inline size_t find_text(std::string_view text, std::string_view part) {
    if (part.empty()) return 0;
    if (part.size() > text.size()) return std::string_view::npos;
    const size_t last = text.size() - part.size();
    for (size_t at = 0; at <= last; ++at) {
        const void* hit = std::memchr(text.data() + at, part[0], last - at + 1);
        if (!hit) break;
        at = size_t(static_cast<const char*>(hit) - text.data());
        if (std::memcmp(text.data() + at + 1, part.data() + 1, part.size() - 1) == 0) return at;
    }
    return std::string_view::npos;
}

// A leading byte-order mark removed.
constexpr std::string_view strip_utf8_bom(std::string_view s) {
    return s.starts_with("\xEF\xBB\xBF") ? s.substr(3) : s;
}

// Name lookups of the record formats upper-case ASCII letters only; other
// bytes stay as they are.
inline std::string ascii_upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace zelkor
