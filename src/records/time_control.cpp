/*
 * Converts time limits between TimeControl and three text forms: the plain spec, KIF and CSA. The
 * spec and CSA readers split the text and pass each part to parse_decimal_to_u32, while the KIF
 * readers look for digits in front of unit markers and fall back to the spec form last. Hours and
 * minutes are joined in base_from, which refuses a sum beyond 32 bits. The functions share no
 * state.
 */
#include "records/time_control.h"

#include <charconv>
#include <cmath>

#include "common/text.h"

namespace zelkor {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// One or more ASCII digits whose value fits in 32 bits.
std::optional<uint32_t> parse_digits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : digits) {
        if (!is_ascii_digit(c)) return std::nullopt;
        v = v * 10 + uint64_t(c - '0');
        // Tested after each digit, so v is below 2^32 before every step and v * 10 + 9 cannot wrap
        // in 64 bits. "4294967295" passes, "4294967296" does not.
        if (v > UINT32_MAX) return std::nullopt;
    }
    return uint32_t(v);
}

// A number of seconds that must fit in 32 bits.
std::optional<uint32_t> checked_seconds(uint64_t v) {
    if (v > UINT32_MAX) return std::nullopt;
    return uint32_t(v);
}

// hours * 3600 + minutes * 60; both are below 2^32, so the sum fits in 64 bits.
std::optional<uint32_t> base_from(std::optional<uint32_t> hours, std::optional<uint32_t> minutes) {
    // A missing count is taken as 0. 1193046 hours give 4294965600 and pass; one hour more gives
    // 4294969200 and is refused.
    return checked_seconds(uint64_t(hours.value_or(0)) * 3600 + uint64_t(minutes.value_or(0)) * 60);
}

}  // namespace

std::optional<uint32_t> parse_decimal_to_u32(std::string_view text) {
    text = trim_unicode_space(text);
    if (text.empty()) return std::nullopt;
    // std::from_chars accepts a minus but no plus, so one plus is taken off here. The sign test
    // further down then refuses "+-0", which would otherwise read as 0.
    bool plus = text[0] == '+';
    std::string_view body = plus ? text.substr(1) : text;
    if (auto v = parse_digits(body)) return v;

    // Otherwise a float that holds a whole number, "600.0" or "6e2"; one sign
    // at most.
    if (plus && !body.empty() && (body[0] == '+' || body[0] == '-')) return std::nullopt;
    double d;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
    // Out of range (1e400, 1e-400) is no whole number of 32 bits either.
    if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan", hence the finite test. The range must be checked
    // before the cast, since converting a double that does not fit is undefined.
    if (!std::isfinite(d) || d != std::trunc(d) || d < 0 || d > double(UINT32_MAX)) return std::nullopt;
    return uint32_t(d);
}

std::optional<TimeControl> TimeControl::from_spec(std::string_view text) {
    uint32_t parts[3];
    size_t count = 0;
    for (size_t start = 0;;) {
        size_t plus = text.find('+', start);
        // Stops "1+2+3+4" before a fourth value is written past the end of parts.
        if (count == 3) return std::nullopt;
        auto v = parse_decimal_to_u32(text.substr(start, plus == std::string_view::npos ? plus : plus - start));
        if (!v) return std::nullopt;
        parts[count++] = *v;
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    if (count != 3) return std::nullopt;
    return TimeControl{parts[0], parts[1], parts[2]};
}

std::string TimeControl::to_spec() const {
    return std::to_string(base_seconds) + "+" + std::to_string(byoyomi_seconds) + "+" +
           std::to_string(increment_seconds);
}

// 5445 seconds of base give "1時間30分", and a base of 45 gives "0分".
std::string TimeControl::to_kif() const {
    std::string out;
    if (base_seconds >= 3600)
        out += std::to_string(base_seconds / 3600) + "時間" + std::to_string(base_seconds % 3600 / 60) + "分";
    else if (base_seconds > 0)
        out += std::to_string(base_seconds / 60) + "分";
    if (byoyomi_seconds > 0) out += "秒読み" + std::to_string(byoyomi_seconds) + "秒";
    if (increment_seconds > 0) out += "加算" + std::to_string(increment_seconds) + "秒";
    return out;
}

std::string TimeControl::to_csa() const {
    // The HH:MM form has no room for an increment or for seconds of the base.
    if (increment_seconds != 0 || base_seconds % 60 != 0) return "$TIME:" + to_spec();
    auto two_digits = [](uint32_t v) {
        // Pads to at least two digits; 100 hours or more keep all their digits.
        std::string s(v < 10 ? 1 : 0, '0');
        return s += std::to_string(v);
    };
    return "$TIME_LIMIT:" + two_digits(base_seconds / 3600) + ":" + two_digits(base_seconds % 3600 / 60) + "+" +
           std::to_string(byoyomi_seconds);
}

std::optional<uint32_t> parse_number_before_marker(std::string_view text, std::string_view marker) {
    if (marker.empty()) return std::nullopt;
    for (size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        size_t begin = at;
        while (begin > 0 && is_ascii_digit(text[begin - 1])) --begin;
        // The first marker with digits in front settles the result: if those digits overflow,
        // nothing is returned and later markers are not tried.
        if (begin < at) return parse_digits(text.substr(begin, at - begin));
    }
    return std::nullopt;
}

KifTimeLimitLine parse_kif_time_limit_line(std::string_view text) {
    KifTimeLimitLine out;
    auto hours = parse_number_before_marker(text, "時間");
    auto minutes = parse_number_before_marker(text, "分");
    if (hours.value_or(0) != 0 || minutes.value_or(0) != 0) out.base_seconds = base_from(hours, minutes);

    size_t plus = text.find('+');
    if (plus == std::string_view::npos) return out;
    std::string_view rest = text.substr(plus + 1);
    size_t seconds_mark = rest.find("秒");
    if (seconds_mark == std::string_view::npos || seconds_mark == 0) return out;
    // Keeps the digits and skips whatever stands among them, so "+ 30 秒" still gives 30. With no
    // digits at all, parse_digits refuses the empty string.
    std::string digits;
    for (char c : rest.substr(0, seconds_mark))
        if (is_ascii_digit(c)) digits += c;
    out.byoyomi_seconds = parse_digits(digits);
    return out;
}

std::optional<TimeControl> parse_kif_time_limit(std::string_view value) {
    auto hours = parse_number_before_marker(value, "時間");
    auto minutes = parse_number_before_marker(value, "分");
    auto seconds = parse_number_before_marker(value, "秒");
    if (hours.value_or(0) != 0 || minutes.value_or(0) != 0) {
        auto base = base_from(hours, minutes);
        if (!base) return std::nullopt;
        // Covers a gap before the marker: in "1時間+30 秒" no digit touches "秒", so seconds is empty,
        // but the line reader finds 30.
        if (!seconds) seconds = parse_kif_time_limit_line(value).byoyomi_seconds;
        return TimeControl{*base, seconds.value_or(0), 0};
    }
    if (seconds) return TimeControl{0, *seconds, 0};
    if (auto byoyomi = parse_kif_time_limit_line(value).byoyomi_seconds) return TimeControl{0, *byoyomi, 0};
    return TimeControl::from_spec(value);
}

std::optional<TimeControl> parse_csa_time_limit_v22(std::string_view text) {
    size_t plus = text.find('+');
    if (plus == std::string_view::npos) return std::nullopt;
    // The colon is sought only before the plus, so the length plus - colon - 1 below cannot wrap.
    // "00:30+30" splits into 0, 30 and 30, giving a base of 1800.
    size_t colon = text.substr(0, plus).find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto hours = parse_decimal_to_u32(text.substr(0, colon));
    auto minutes = parse_decimal_to_u32(text.substr(colon + 1, plus - colon - 1));
    auto byoyomi = parse_decimal_to_u32(text.substr(plus + 1));
    if (!hours || !minutes || !byoyomi) return std::nullopt;
    auto base = base_from(hours, minutes);
    if (!base) return std::nullopt;
    return TimeControl{*base, *byoyomi, 0};
}

}  // namespace zelkor
