// append_file_rows on any bytes, as zelkor.dataset hands a file over: the
// first byte picks the format, the layout and the filters, the rest is the
// file, text formats decoded by detection first. A refused file leaves the
// rows gathered before it exactly as they were; an accepted one adds whole
// rows, one key each, and every row's position decodes back to a position
// with that key.
#include <cstring>

#include "board/position/huffman_coded_pos.h"
#include "board/position/packed_sfen.h"
#include "common/text_detect.h"
#include "fuzz.h"
#include "records/formats/training_rows.h"

using namespace zelkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in{data, size};
    const uint8_t pick = in.u8();
    const auto format = RecordFormat((pick & 7) % 5);
    const RowLayout layout = pick & 0x08 ? RowLayout::PACKED_SFEN_VALUE : RowLayout::HCPE;
    RowFilter filter;
    filter.side = RowSide((pick >> 4) & 3);
    filter.min_moves = pick >> 6;
    std::string_view file = in.rest();
    std::string text;
    if (format == RecordFormat::KIF || format == RecordFormat::KI2 || format == RecordFormat::CSA) {
        if (decode_detected(file, text) == DetectedEncoding::OTHER) return 0;
        file = text;
    }

    const size_t size_of_row = row_size(layout);
    TrainingRows rows;
    rows.bytes.assign(size_of_row, 0xA5);  // rows of an earlier file
    rows.keys.push_back(42);
    rows.games = 1;
    const TrainingRows before = rows;
    if (append_file_rows(file, format, layout, filter, rows)) {
        FUZZ_CHECK(rows.bytes == before.bytes && rows.keys == before.keys && rows.games == before.games &&
                       rows.skipped == before.skipped,
                   "a refused file changed the rows");
        return 0;
    }
    FUZZ_CHECK(rows.bytes.size() == rows.keys.size() * size_of_row, "%zu bytes for %zu keys", rows.bytes.size(),
               rows.keys.size());
    FUZZ_CHECK(std::memcmp(rows.bytes.data(), before.bytes.data(), size_of_row) == 0 && rows.keys[0] == 42,
               "an accepted file changed the rows before it");
    FUZZ_CHECK(rows.games > before.games, "an accepted file counts no game");
    for (size_t i = 1; i < rows.keys.size(); ++i) {
        const uint8_t* row = rows.bytes.data() + i * size_of_row;
        Position pos;
        auto e = layout == RowLayout::HCPE ? set_huffman_coded_pos(pos, row, 1).has_value()
                                           : set_packed_sfen(pos, row, 1).has_value();
        FUZZ_CHECK(!e, "row %zu does not decode", i);
        FUZZ_CHECK(pos.key() == rows.keys[i], "row %zu: key %016llx, stored %016llx", i,
                   (unsigned long long)pos.key(), (unsigned long long)rows.keys[i]);
        if (layout == RowLayout::HCPE) FUZZ_CHECK(row[36] <= 2, "row %zu: HCPE result %d", i, int(row[36]));
        FUZZ_CHECK(row[size_of_row - 1] == 0, "row %zu: padding %d", i, int(row[size_of_row - 1]));
    }
    return 0;
}
