// The time-limit readers of record headers: any text is read without a
// crash, a spec that reads writes back to itself, and a CSA limit that reads
// survives the CSA writer.
#include "fuzz.h"
#include "records/time_control.h"

using namespace zelkor;
using namespace zelkor::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = as_text(data, size);

    parse_decimal_to_u32(text);
    for (std::string_view marker : {"時間", "分", "秒"}) parse_number_before_marker(text, marker);
    parse_kif_time_limit_line(text);

    if (auto tc = TimeControl::from_spec(text)) {
        auto back = TimeControl::from_spec(tc->to_spec());
        FUZZ_CHECK(back && *back == *tc, "'%.*s' reads as %s, which does not read back", int(size), text.data(),
                   tc->to_spec().c_str());
    }
    if (auto tc = parse_kif_time_limit(text)) tc->to_kif();
    if (auto tc = parse_csa_time_limit_v22(text)) {
        std::string line = tc->to_csa();
        constexpr std::string_view KEY = "$TIME_LIMIT:";
        FUZZ_CHECK(line.starts_with(KEY), "'%.*s' writes as %s", int(size), text.data(), line.c_str());
        auto back = parse_csa_time_limit_v22(std::string_view(line).substr(KEY.size()));
        FUZZ_CHECK(back && *back == *tc, "'%.*s' reads as %s, which writes as %s and does not read back", int(size),
                   text.data(), tc->to_spec().c_str(), line.c_str());
    }
    return 0;
}
