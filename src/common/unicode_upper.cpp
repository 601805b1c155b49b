/*
 * Upper-cases UTF-8 one character at a time, which may change the text's length. ASCII letters are
 * mapped by arithmetic; other characters are decoded and looked up, first among the one-to-many
 * expansions, then among runs that share an offset, and pass unchanged when neither has them.
 */
#include "common/unicode_upper.h"

#include "common/text.h"
#include "common/unicode_upper_table.h"

namespace zelkor {

namespace {

void append_utf8(std::string& out, char32_t c) {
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

void append_upper(std::string& out, char32_t c) {
    for (const auto& e : detail::UPPER_EXPANSIONS)
        if (e.from == c) {
            // Zero entries in e.to add nothing to the output.
            for (char32_t u : e.to)
                if (u) append_utf8(out, u);
            return;
        }
    // The stride test skips characters lying between a run's members: from U+0101 in steps of 2,
    // U+0103 matches and U+0102 does not.
    for (const auto& r : detail::UPPER_RUNS)
        if (c >= r.first && c <= r.last && (c - r.first) % r.stride == 0) {
            append_utf8(out, char32_t(int32_t(c) + r.offset));
            return;
        }
    append_utf8(out, c);
}

}  // namespace

std::string unicode_upper(std::string_view s) {
    // utf8_decode relies on valid input, so this check has to come before the loop.
    if (!is_valid_utf8(s)) return ascii_upper(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out += b >= 'a' && b <= 'z' ? char(b - 'a' + 'A') : char(b);
            ++i;
            continue;
        }
        char32_t c;
        i += size_t(utf8_decode(s, i, c));
        append_upper(out, c);
    }
    return out;
}

}  // namespace zelkor
