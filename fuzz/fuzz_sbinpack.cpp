// read_sbinpack on any bytes. Before that, the PackedSfen where a first chain
// would start, if it decodes, checks the counted move order against the
// sorted legal list (odd positions included: missing kings, a side not to
// move in check, pieces with no move left). A rejected buffer is just an
// error; an accepted one writes back as one chain that reads back as the same
// record, and writing that again gives the same bytes.
#include <vector>

#include "board/position/packed_sfen.h"
#include "fuzz.h"
#include "records/formats/move_order.h"
#include "records/formats/sbinpack.h"

using namespace zelkor;

namespace {

// Asked of an order that has counted everything and of fresh ones, which
// count only as far as each question needs.
void check_move_order(const Position& pos) {
    std::vector<Move32> sorted = ordered_legal_moves(pos);
    const uint32_t n = uint32_t(sorted.size());
    MoveOrder order(pos);
    FUZZ_CHECK(order.size() == n, "%u counted, %u listed in %s", order.size(), n, pos.sfen().c_str());
    for (uint32_t i = 0; i < n; ++i) {
        FUZZ_CHECK(order.move_at(i) == move16(sorted[i]), "move %u of %s", i, pos.sfen().c_str());
        FUZZ_CHECK(order.index_of(move16(sorted[i])) == i, "index of move %u of %s", i, pos.sfen().c_str());
        FUZZ_CHECK(MoveOrder(pos).move_at(i) == move16(sorted[i]), "move %u of %s, fresh", i, pos.sfen().c_str());
        FUZZ_CHECK(MoveOrder(pos).index_of(move16(sorted[i])) == i, "index of move %u of %s, fresh", i,
                   pos.sfen().c_str());
    }
    FUZZ_CHECK(MoveOrder(pos).move_at(n) == MOVE_NONE, "a move past the last of %s", pos.sfen().c_str());
}

std::vector<uint8_t> write(const GameRecord& r) {
    ByteWriter out;
    auto e = write_sbinpack(r, {}, out);
    FUZZ_CHECK(!e, "a record read from sbinpack does not write back: %s", e->debug().c_str());
    return out.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 40) {
        Position pos;
        if (!set_packed_sfen(pos, data + 8, 1)) check_move_order(pos);
    }
    std::optional<GameRecord> record;
    if (read_sbinpack({data, size}, record)) return 0;
    std::vector<uint8_t> bytes = write(*record);
    std::optional<GameRecord> again;
    auto e = read_sbinpack(bytes, again);
    FUZZ_CHECK(!e, "a written chain does not read: %s", e->debug().c_str());
    FUZZ_CHECK(*again == *record, "the record changed through a write and a read");
    FUZZ_CHECK(write(*again) == bytes, "writing the record read back gives other bytes");
    return 0;
}
