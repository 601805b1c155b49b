/*
 * Converts time statements to milliseconds and back. Parsing tries a short all-digit form, then
 * seconds with a fraction, then a text of separated pieces summed from the right. The sums
 * saturate instead of wrapping, so an oversized time still fails the final 32-bit check rather
 * than turning into a small one.
 */
#include "records/formats/csa_time.h"

#include "common/number.h"
#include "common/text.h"

namespace zelkor {

namespace {

constexpr uint64_t saturating_add(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }
// Testing b first avoids a division by zero, and dividing detects the overflow before the
// multiplication happens.
constexpr uint64_t saturating_mul(uint64_t a, uint64_t b) { return b && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// The end of the piece that ends at `end`, looking backwards for a separator.
size_t separator_before(std::string_view s, size_t end, size_t& sep_len) {
    for (size_t i = end; i > 0; --i) {
        if (s[i - 1] == ':' || s[i - 1] == ' ') {
            sep_len = 1;
            return i - 1;
        }
        // "：" (EF BC 9A) and U+3000 (E3 80 80) end at this byte.
        if (i >= 3 && (s.substr(i - 3, 3) == "\xEF\xBC\x9A" || s.substr(i - 3, 3) == "\xE3\x80\x80")) {
            sep_len = 3;
            return i - 3;
        }
    }
    sep_len = 0;
    return std::string_view::npos;
}

// "12.5": seconds with a fraction of at most three digits, in milliseconds.
std::optional<uint64_t> fractional_seconds(std::string_view s) {
    size_t dot = s.find('.');
    if (dot == std::string_view::npos || dot == 0 || s.size() - dot - 1 < 1 || s.size() - dot - 1 > 3)
        return std::nullopt;
    uint64_t whole = 0, frac = 0;
    if (parse_int_kind(s.substr(0, dot), whole) || s[0] == '+') return std::nullopt;
    std::string_view f = s.substr(dot + 1);
    for (char c : f)
        if (c < '0' || c > '9') return std::nullopt;
    // Missing digits count as zeros, so the fraction is in milliseconds: "5" gives 500 and "05"
    // gives 50.
    for (size_t i = 0; i < 3; ++i) frac = frac * 10 + (i < f.size() ? uint64_t(f[i] - '0') : 0);
    return saturating_add(saturating_mul(whole, 1000), frac);
}

}  // namespace

std::optional<uint64_t> parse_time_text(std::string_view text) {
    uint64_t total = 0, weight = 1;
    bool any = false;
    size_t end = text.size();
    while (true) {
        size_t sep_len;
        size_t sep = separator_before(text, end, sep_len);
        size_t start = sep == std::string_view::npos ? 0 : sep + sep_len;
        std::string_view piece = text.substr(start, end - start);
        uint64_t v;
        // The weight grows only after a number, so "1:02:03" is 3 + 2*60 + 1*3600 = 3723, while
        // "1::30" is 90 because the empty piece is skipped.
        if (!piece.empty() && !parse_int_kind(piece, v)) {
            total = saturating_add(total, saturating_mul(v, weight));
            weight = saturating_mul(weight, 60);
            any = true;
        }
        if (sep == std::string_view::npos) break;
        end = sep;
    }
    if (!any) return std::nullopt;
    return total;
}

std::optional<uint32_t> parse_csa_time_token(std::string_view text) {
    // The common form first: "T" and a few digits.
    if (text.size() >= 2 && text.size() <= 7 && text[0] == 'T') {
        // At most six digits fit here, so the largest result, 999999 * 1000, stays within 32 bits.
        // Text such as "T1:30" stops the loop early and goes on to the general path.
        uint32_t seconds = 0;
        size_t i = 1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') seconds = seconds * 10 + uint32_t(text[i++] - '0');
        if (i == text.size()) return seconds * 1000;
    }
    text = trim_unicode_space(text);
    if (!text.starts_with('T')) return std::nullopt;
    // After "T=" nothing more is stripped; otherwise the whole run of "T" goes, and a text of
    // nothing else ends up empty and is refused below.
    if (text.starts_with("T=")) text.remove_prefix(2);
    else text.remove_prefix(text.find_first_not_of('T') == std::string_view::npos ? text.size() : text.find_first_not_of('T'));
    std::optional<uint64_t> ms = fractional_seconds(text);
    if (!ms) {
        std::optional<uint64_t> seconds = parse_time_text(text);
        if (!seconds) return std::nullopt;
        ms = saturating_mul(*seconds, 1000);
    }
    if (*ms > UINT32_MAX) return std::nullopt;
    return uint32_t(*ms);
}

void append_csa_time(std::string& out, uint32_t ms) {
    out += 'T';
    out += std::to_string(ms / 1000);
    if (uint32_t frac = ms % 1000) {
        // Leading zeros must stay and trailing ones go: 50 ms is written ".05". The fraction is
        // not zero here, so trimming stops at a digit before it reaches the dot.
        char digits[4] = {char('.'), char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
        size_t n = 4;
        while (digits[n - 1] == '0') --n;
        out.append(digits, n);
    }
}

}  // namespace zelkor
