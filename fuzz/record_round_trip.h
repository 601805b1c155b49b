#pragma once
// The invariant of the text record readers: any text is read or refused
// without a crash, and a record that reads writes out as text that reads back
// as the same record, and that writes as the same text again. The readers'
// callers hand them well-formed UTF-8 only (the decoders check it, a Python
// str cannot hold anything else): malformed bytes need not survive a round
// trip, where a stray lead byte swallows the space after it.
#include <string>
#include <optional>

#include "../tests/cpp/record_compare.h"
#include "fuzz.h"
#include "common/text.h"
#include "records/record.h"

namespace zelkor::fuzz {

template <auto Parse, auto Write>
void check_text_round_trip(std::string_view text, bool times) {
    std::optional<GameRecord> record;
    if (Parse(text, record) || !is_valid_utf8(text)) return;
    std::string out;
    auto e = Write(*record, out);
    FUZZ_CHECK(!e, "a record read from\n%.*s\ncannot be written: %s", int(text.size()), text.data(),
               e->display().c_str());
    std::optional<GameRecord> back;
    auto b = Parse(out, back);
    FUZZ_CHECK(!b, "the written text\n%s\ndoes not read: %s", out.c_str(), b->display().c_str());
    auto difference = testing_support::record_difference(*record, *back, times);
    FUZZ_CHECK(!difference, "the written text\n%s\nreads as another record: %s", out.c_str(), difference->c_str());
    std::string again;
    FUZZ_CHECK(!Write(*back, again) && again == out, "the text\n%s\nwrites differently once read back",
               out.c_str());
}

}  // namespace zelkor::fuzz
