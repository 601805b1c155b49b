/*
 * Checks how time controls are read from and written to text: single numbers, the three-part form
 * joined by plus signs, and the KIF and CSA notations. Each test walks a table of inputs and
 * expected results, where an empty optional means the text must be refused. A value too large for
 * 32 bits has to be refused too, since wrapping would give a believable but wrong time.
 */
#include <optional>
#include <string>

#include "check.h"
#include "records/time_control.h"

using namespace zelkor;

namespace {

using U32 = std::optional<uint32_t>;
using TC = std::optional<TimeControl>;
constexpr auto NONE = std::nullopt;

std::string show(const TC& tc) { return tc ? tc->to_spec() : "nothing"; }

}  // namespace

TEST(decimal_numbers) {
    // The value decides, not the spelling: 6e2 and 600.0 are whole and pass, 600.5 does not. An
    // ideographic space is trimmed, yet full-width digits are refused. 1e-400 is too small for a
    // double and must not quietly become 0.
    const std::pair<const char*, U32> cases[] = {
        {"600", 600}, {" 600 ", 600}, {"+600", 600}, {"600.0", 600}, {"6e2", 600}, {"+6e2", 600},
        {"\u3000600\u3000", 600}, {"00600", 600}, {"-0.0", 0}, {"4294967295", 4294967295u}, {"4294967295.0", 4294967295u},
        {"600.5", NONE}, {"-5", NONE}, {"4294967296", NONE}, {"inf", NONE}, {"nan", NONE}, {"", NONE}, {"  ", NONE},
        {"+", NONE}, {"-", NONE}, {"+-5", NONE}, {"++5", NONE}, {"1e400", NONE}, {"1e-400", NONE}, {"6 0", NONE},
        {"６００", NONE}, {"0x10", NONE},
    };
    for (const auto& [text, want] : cases) {
        if (parse_decimal_to_u32(text) != want) {
            std::fprintf(stderr, "parse_decimal_to_u32('%s')\n", text);
            CHECK(false);
        }
    }
}

TEST(time_control_specs) {
    // Plus separates the fields, so it cannot also be a sign: +1+2 has an empty first field and is
    // refused. There must be exactly three fields, each under the decimal rules, so 1.0 passes and
    // 1.5 does not.
    const std::pair<const char*, TC> cases[] = {
        {"600+30+0", TimeControl{600, 30, 0}},
        {" 600 + 30 + 0 ", TimeControl{600, 30, 0}},
        {"0+0+0", TimeControl{0, 0, 0}},
        {"1.0+2+3", TimeControl{1, 2, 3}},
        {"4294967295+0+1", TimeControl{4294967295u, 0, 1}},
        {"1.5+2+3", NONE},
        {"+1+2", NONE},
        {"++", NONE},
        {"600+30", NONE},
        {"600+30+0+", NONE},
        {"", NONE},
    };
    for (const auto& [text, want] : cases) {
        TC got = TimeControl::from_spec(text);
        if (got != want) {
            std::fprintf(stderr, "from_spec('%s') gave %s\n", text, show(got).c_str());
            CHECK(false);
        }
        if (got) CHECK(TimeControl::from_spec(got->to_spec()) == got);
    }
    // The round trip above only shows that the output parses back to the same value; this pins its
    // exact text.
    CHECK_EQ(TimeControl::from_spec(" 600 +30+ 0")->to_spec(), "600+30+0");
}

TEST(time_control_kif_and_csa_texts) {
    struct Case {
        TimeControl tc;
        const char* kif;
        const char* csa;
    };
    // The CSA hour and minute form needs whole minutes and no increment: 5400 gives 01:30, while
    // 3630 falls back to seconds. KIF text drops leftover seconds, so a base of 30 becomes 0分.
    const Case cases[] = {
        {{5400, 30, 0}, "1時間30分秒読み30秒", "$TIME_LIMIT:01:30+30"},
        {{3630, 30, 0}, "1時間0分秒読み30秒", "$TIME:3630+30+0"},
        {{600, 10, 5}, "10分秒読み10秒加算5秒", "$TIME:600+10+5"},
        {{30, 0, 0}, "0分", "$TIME:30+0+0"},
        {{0, 0, 7}, "加算7秒", "$TIME:0+0+7"},
        {{0, 0, 0}, "", "$TIME_LIMIT:00:00+0"},
        {{360000, 0, 0}, "100時間0分", "$TIME_LIMIT:100:00+0"},
    };
    for (const Case& c : cases) {
        CHECK_EQ(c.tc.to_kif(), c.kif);
        CHECK_EQ(c.tc.to_csa(), c.csa);
    }
}

TEST(numbers_before_markers) {
    struct Case {
        const char* text;
        const char* marker;
        U32 want;
    };
    // Digits must touch the marker: in 1時間30分 the number before 分 is 30, while the space in 5 分
    // leaves none.
    const Case cases[] = {
        {"1時間30分", "分", 30},
        {"1時間30分", "時間", 1},
        {"各5分 秒読み30秒", "秒", 30},  // the first "秒" has no number in front
        {"時間", "時間", NONE},
        {"５分", "分", NONE},  // full-width digits are no digits here
        {"5 分", "分", NONE},
        {"4294967295秒", "秒", 4294967295u},
        {"4294967296秒 5秒", "秒", NONE},  // an overflowing count is refused, not skipped
        {"10分", "秒", NONE},
    };
    for (const Case& c : cases) CHECK_EQ(parse_number_before_marker(c.text, c.marker), c.want);
}

TEST(kif_time_limits) {
    struct LineCase {
        const char* text;
        U32 base, byoyomi;
    };
    // Base and byoyomi are judged apart, so an overflowing base keeps the 30 after the plus. A
    // zero base counts as absent, a zero byoyomi does not. 71582789 minutes are 4294967340
    // seconds, 45 too many.
    const LineCase lines[] = {
        {"1時間30分+30秒", 5400, 30},
        {"10分+秒", 600, NONE},
        {"+ 3 0秒", NONE, 30},
        {"0時間0分+0秒", NONE, 0},
        {"2時間", 7200, NONE},
        // 1193047 hours are 4294969200 seconds: refused, where 32-bit wrapping would read 1904.
        {"1193047時間+30秒", NONE, 30},
        {"71582789分", NONE, NONE},
    };
    for (const LineCase& c : lines) {
        KifTimeLimitLine got = parse_kif_time_limit_line(c.text);
        CHECK_EQ(got.base_seconds, c.base);
        CHECK_EQ(got.byoyomi_seconds, c.byoyomi);
    }

    // In the last row 4294965600 and 4260 seconds each fit 32 bits, but their sum does not.
    const std::pair<const char*, TC> values[] = {
        {"各2時間", TimeControl{7200, 0, 0}},
        {"1時間30分+30秒", TimeControl{5400, 30, 0}},
        {"10分", TimeControl{600, 0, 0}},
        {"30秒", TimeControl{0, 30, 0}},
        {"600+10+5", TimeControl{600, 10, 5}},
        {"各5分 秒読み30秒", TimeControl{300, 30, 0}},
        {"60分 切れたら1分将棋", TimeControl{3600, 0, 0}},
        {"0時間0分+10秒", TimeControl{0, 10, 0}},
        {"なし", NONE},
        {"0時間0分", NONE},
        {"各５時間", NONE},
        {"1193047時間", NONE},
        {"1193046時間71分", NONE},
    };
    for (const auto& [text, want] : values) {
        TC got = parse_kif_time_limit(text);
        if (got != want) {
            std::fprintf(stderr, "parse_kif_time_limit('%s') gave %s\n", text, show(got).c_str());
            CHECK(false);
        }
    }
}

TEST(csa_time_limits) {
    // Inputs start after the $TIME_LIMIT: prefix that to_csa writes. 1193046:28 makes 4294967280
    // seconds, 15 below the largest value.
    const std::pair<const char*, TC> cases[] = {
        {"00:30+30", TimeControl{1800, 30, 0}},
        {"01:00+30", TimeControl{3600, 30, 0}},
        {"1:30+0", TimeControl{5400, 0, 0}},
        {" 1 : 30 + 0 ", TimeControl{5400, 0, 0}},
        {"0130+30", NONE},
        {"00:30", NONE},
        {"00:30+", NONE},
        {"x:00+30", NONE},
        {"00:30+30+5", NONE},
        {"1193046:28+0", TimeControl{4294965600u + 1680, 0, 0}},
        {"1193046:29+0", NONE},  // one minute past 32 bits: refused, not wrapped
    };
    for (const auto& [text, want] : cases) {
        TC got = parse_csa_time_limit_v22(text);
        if (got != want) {
            std::fprintf(stderr, "parse_csa_time_limit_v22('%s') gave %s\n", text, show(got).c_str());
            CHECK(false);
        }
    }
}
