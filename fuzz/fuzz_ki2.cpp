// The KI2 reader: any text, a record that reads survives the writer (which
// writes no times).
#include "record_round_trip.h"
#include "records/formats/kif.h"

using namespace zelkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::check_text_round_trip<parse_ki2_str, write_ki2>(fuzz::as_text(data, size), false);
    return 0;
}
