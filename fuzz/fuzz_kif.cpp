// The KIF reader: any text, a record that reads survives the writer.
#include "record_round_trip.h"
#include "records/formats/kif.h"

using namespace zelkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::check_text_round_trip<parse_kif_str, write_kif>(fuzz::as_text(data, size), true);
    return 0;
}
