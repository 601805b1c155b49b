// record_from_image on any bytes. An accepted image describes a record whose
// own image reads back to the same record and writes the same bytes again.
#include "fuzz.h"
#include "records/record_image.h"

using namespace zelkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<GameRecord> record = record_from_image({data, size});
    if (!record) return 0;
    std::vector<uint8_t> image = record_image(*record);
    std::optional<GameRecord> again = record_from_image(image);
    FUZZ_CHECK(again && *again == *record, "the image of an accepted record does not read back to it");
    FUZZ_CHECK(record_image(*again) == image, "the image of a record is not stable");
    FUZZ_CHECK(again->node_count() <= size, "%zu nodes from %zu bytes", again->node_count(), size);
    return 0;
}
