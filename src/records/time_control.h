#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelkor {

// Thinking time of one side or both, in seconds. Any three values are valid.
//
// Hour and minute counts whose product overflows 32 bits are refused by every
// parser below (they give nothing) rather than wrapped into a small, wrong
// allowance.
struct TimeControl {
    uint32_t base_seconds = 0;
    uint32_t byoyomi_seconds = 0;
    uint32_t increment_seconds = 0;

    // "600+30+0": three numbers read by parse_decimal_to_u32, nothing else.
    static std::optional<TimeControl> from_spec(std::string_view text);
    // "600+30+0", no spaces, no leading zeros.
    std::string to_spec() const;
    // The KIF header value: "1時間30分秒読み30秒", "10分加算5秒"; each part
    // only when non-zero, leftover base seconds dropped, "" when all are zero.
    std::string to_kif() const;
    // The CSA header statement: "$TIME_LIMIT:01:30+30", or "$TIME:600+10+5"
    // when there is an increment or the base is no whole number of minutes.
    std::string to_csa() const;

    bool operator==(const TimeControl&) const = default;
};

// A whole number in 0..4294967295 written as "600", "+600", "600.0" or
// "6e2", with Unicode space around it; anything else gives nothing.
std::optional<uint32_t> parse_decimal_to_u32(std::string_view text);

// The ASCII digits directly in front of the first occurrence of `marker`
// that has any (so "各5分 秒読み30秒" gives 30 before "秒").
std::optional<uint32_t> parse_number_before_marker(std::string_view text, std::string_view marker);

struct KifTimeLimitLine {
    std::optional<uint32_t> base_seconds;  // only from a non-zero hour or minute count
    std::optional<uint32_t> byoyomi_seconds;
};

// Reads "1時間30分+30秒": hours and minutes make the base, the digits between
// "+" and "秒" the byoyomi.
KifTimeLimitLine parse_kif_time_limit_line(std::string_view text);

// Reads the value of a KIF "持ち時間" header: "各2時間", "1時間30分+30秒",
// "30秒", or a spec such as "600+10+5".
std::optional<TimeControl> parse_kif_time_limit(std::string_view value);

// Reads a CSA 2.2 time limit "HH:MM+byoyomi", such as "00:30+30".
std::optional<TimeControl> parse_csa_time_limit_v22(std::string_view text);

}  // namespace zelkor
