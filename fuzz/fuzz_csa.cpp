// The CSA record reader: any text is read without a crash or a hang, and a
// text that reads gives a record whose CSA form reads back to the same
// record and writes the same text again.
#include <optional>

#include "common/text.h"
#include "fuzz.h"
#include "records/formats/csa_reader.h"
#include "records/formats/csa_writer.h"

using namespace zelkor;
using namespace zelkor::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = as_text(data, size);
    // Text reaches the reader as UTF-8 (the binding hands over str objects).
    if (!is_valid_utf8(text)) return 0;

    std::optional<GameRecord> record;
    if (parse_csa_str(text, record)) {
        FUZZ_CHECK(!record, "a failed read left a record behind");
        return 0;
    }
    std::string written;
    auto e = write_csa(*record, written);
    FUZZ_CHECK(!e, "a record read from CSA does not write: %s", e->display().c_str());
    std::optional<GameRecord> back;
    e = parse_csa_str(written, back);
    FUZZ_CHECK(!e, "the written text does not read: %s\n%s", e->display().c_str(), written.c_str());
    FUZZ_CHECK(*back == *record, "the written text reads as another record:\n%s", written.c_str());
    std::string again;
    FUZZ_CHECK(!write_csa(*back, again) && again == written, "the record writes differently the second time:\n%s",
               written.c_str());
    return 0;
}
