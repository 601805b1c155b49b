// StaticBook::from_bytes on any bytes, then lookups on what it accepts.
// A rejected image leaves the book it was read into alone. An accepted one
// holds strictly ascending keys, each found at its own index and its
// neighbours only when they are keys too, with offsets that cover the moves;
// its canonical image (8-byte keys, flags 3, reserved 0) reads back and
// writes the same bytes again, and equals the input when the input was
// already canonical.
#include <cstring>

#include "book/static_book.h"
#include "fuzz.h"

using namespace zelkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> PREVIOUS = [] {
        MemoryBook m;
        if (m.insert_move(42, {MOVE_NULL, -1, 1})) std::abort();
        return StaticBook::from_memory_book(m).to_bytes();
    }();
    StaticBook book;
    if (StaticBook::from_bytes(PREVIOUS, book)) std::abort();

    if (auto e = StaticBook::from_bytes({data, size}, book)) {
        FUZZ_CHECK(book.to_bytes() == PREVIOUS, "a rejected image (%s) changed the book", e->display().c_str());
        return 0;
    }

    size_t moves = 0;
    for (size_t i = 0; i < book.size(); ++i) {
        uint64_t key = book.key_at(i);
        FUZZ_CHECK(i == 0 || book.key_at(i - 1) < key, "keys out of order at %zu", i);
        FUZZ_CHECK(book.find(key) == i, "key %zu not found at its index", i);
        for (uint64_t near : {key - 1, key + 1}) {
            // Past either end of the key range the neighbour wraps round to
            // the other end, which is no adjacent index.
            if ((near == UINT64_MAX && key == 0) || (near == 0 && key == UINT64_MAX)) continue;
            bool is_key = (i > 0 && book.key_at(i - 1) == near) || (i + 1 < book.size() && book.key_at(i + 1) == near);
            FUZZ_CHECK(book.contains(near) == is_key, "neighbour of key %zu found wrongly", i);
        }
        auto entry = book.get(key);
        FUZZ_CHECK(entry && entry->key == key && entry->moves.size() == book.moves_at(i).size(), "entry %zu", i);
        moves += entry->moves.size();
    }
    FUZZ_CHECK(moves <= book.move_count(), "%zu moves in entries, %zu in the book", moves, book.move_count());
    for (uint64_t probe : {uint64_t(0), UINT64_MAX, uint64_t(1) << 63})
        if (book.contains(probe))
            FUZZ_CHECK(book.key_at(book.find(probe)) == probe, "probe %llx", (unsigned long long)probe);

    std::vector<uint8_t> image = book.to_bytes();
    FUZZ_CHECK(image.size() == book.byte_size(), "image of %zu bytes, size says %zu", image.size(), book.byte_size());
    bool canonical = size >= 14 && data[10] == 3 && data[11] == 0 && data[12] == 8 && data[13] == 0;
    FUZZ_CHECK(!canonical || (image.size() == size && std::memcmp(image.data(), data, size) == 0),
               "a canonical image of %zu bytes writes back differently", size);
    StaticBook again;
    auto e = StaticBook::from_bytes(image, again);
    FUZZ_CHECK(!e, "its own image does not read: %s", e->display().c_str());
    FUZZ_CHECK(again.to_bytes() == image, "its own image writes back differently");
    return 0;
}
