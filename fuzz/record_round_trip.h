#pragma once
// The invariant of the text record readers: any text is read or refused
// without a crash, and a record that reads writes out as text that reads back
// as the same record, and that writes as the same text again.
#include <string>
#include <variant>

#include "../tests/cpp/record_compare.h"
#include "fuzz.h"
#include "records/record.h"

namespace zelkor::fuzz {

template <auto Parse, auto Write>
void check_text_round_trip(std::string_view text, bool times) {
    auto read = Parse(text);
    if (read.index() != 0) return;
    const GameRecord& record = std::get<0>(read);
    auto written = Write(record);
    FUZZ_CHECK(written.index() == 0, "a record read from\n%.*s\ncannot be written: %s", int(text.size()), text.data(),
               std::get<1>(written).display().c_str());
    const std::string& out = std::get<0>(written);
    auto back = Parse(out);
    FUZZ_CHECK(back.index() == 0, "the written text\n%s\ndoes not read: %s", out.c_str(),
               std::get<1>(back).display().c_str());
    auto difference = testing_support::record_difference(record, std::get<0>(back), times);
    FUZZ_CHECK(!difference, "the written text\n%s\nreads as another record: %s", out.c_str(), difference->c_str());
    auto again = Write(std::get<0>(back));
    FUZZ_CHECK(again.index() == 0 && std::get<0>(again) == out, "the text\n%s\nwrites differently once read back",
               out.c_str());
}

}  // namespace zelkor::fuzz
