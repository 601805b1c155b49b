/*
 * Tests the in-memory book and the static book built from it against simple standard containers.
 * Random keys from test_keys go into a MemoryBook and into a map, a log or a sorted vector, and
 * the two sides must agree on entries, on order or on the bytes written. Fixed generator seeds
 * make each run repeat the same data. Smaller tests pin the move limit, the two move orders and
 * the printed forms.
 */
#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "book/book_text.h"
#include "book/memory_book.h"
#include "book/static_book.h"
#include "check.h"

using namespace zelkor;

namespace {

// The text must be a valid USI move, since the parse result is dereferenced unchecked.
BookMove book_move(std::string_view usi, int16_t score, uint16_t depth) { return {*move_from_usi(usi), score, depth}; }

// Keys of several spreads: hash-like, crowded into a few top-bit buckets,
// differing only in the high bits, and the extremes of the range.
std::vector<uint64_t> test_keys(size_t n, int spread, std::mt19937_64& rng) {
    // The result may hold duplicates: spread 1 has only 5000 possible values. Spread 2 leaves the
    // low 40 bits zero. The last spread alternates between the two ends, so n = 4 gives 0,
    // UINT64_MAX - 1, 2 and UINT64_MAX - 3.
    std::vector<uint64_t> keys;
    for (size_t i = 0; i < n; ++i) {
        switch (spread) {
        case 0: keys.push_back(rng()); break;
        case 1: keys.push_back(rng() % 5000); break;
        case 2: keys.push_back(rng() << 40); break;
        default: keys.push_back(i % 2 ? UINT64_MAX - i : i); break;
        }
    }
    return keys;
}

using ReferenceBook = std::map<uint64_t, std::vector<BookMove>>;

}  // namespace

// A memory book against an ordered map: the same inserts, one by one and in
// batches, across table growth and arena blocks, give the same entries with
// moves in insertion order, duplicates kept.
TEST(memory_book_keeps_every_move_in_insertion_order) {
    std::mt19937_64 rng(7);
    for (int spread = 0; spread < 4; ++spread) {
        std::vector<uint64_t> keys = test_keys(3000, spread, rng);
        MemoryBook book;
        ReferenceBook reference;
        std::vector<KeyedMove> batch;
        size_t batch_size = 1;
        // Each run of 2000 steps inserts its first 1000 moves singly and the other 1000 in
        // batches, so both ways of inserting meet the same keys and the same growing table.
        for (int i = 0; i < 12000; ++i) {
            uint64_t key = keys[rng() % keys.size()];
            // Three moves times three scores make nine possible values, and depth stays 0.
            BookMove m{Move(rng() % 3), int16_t(rng() % 3), 0};  // collides often: duplicates must stay
            reference[key].push_back(m);
            // The insert functions return an optional error, so a false result means success.
            if (i % 2000 < 1000) {
                CHECK(!book.insert_move(key, m));
                continue;
            }
            batch.push_back({key, m});
            // The last step of each run flushes whatever is pending. Without it, single inserts of
            // the next run would overtake the batch and the order would differ from the map's; the
            // final flush at 11999 also makes the count exactly 12000.
            if (batch.size() == batch_size || i % 2000 == 1999) {
                CHECK(!book.insert_moves(batch));
                batch.clear();
                batch_size = 1 + rng() % 300;
            }
        }
        CHECK_EQ(book.size(), reference.size());
        CHECK_EQ(book.move_count(), 12000u);
        for (const auto& [key, moves] : reference) {
            auto e = book.get(key);
            CHECK(e && e->key == key && e->moves == moves);
        }
        // The visiting order is left open: entries are gathered in a map, and only a key seen
        // twice or a different content fails.
        ReferenceBook visited;
        book.for_each_entry([&](uint64_t key, MemoryBook::Moves moves) {
            CHECK(!visited.count(key));
            visited[key].assign(moves.begin(), moves.end());
        });
        CHECK(visited == reference);
        // Probes for absent keys. 5000 lies just past spread 1, whose keys end at 4999, and 1 <<
        // 39 lies below the lowest nonzero key of spread 2. The guard is for the random spreads,
        // which could hit a probe by chance.
        for (uint64_t key : {uint64_t(5000), UINT64_MAX / 2 + 1, uint64_t(1) << 39})
            if (!reference.count(key)) CHECK(!book.get(key) && !book.contains(key));
    }
}

TEST(memory_book_refuses_moves_past_its_limit_and_keeps_what_it_has) {
    MemoryBook book(3);
    CHECK(!book.insert_move(1, book_move("7g7f", 0, 0)));
    // A batch that would pass the limit adds nothing; one that fits goes in whole.
    const KeyedMove three[] = {{2, book_move("3c3d", 0, 0)}, {1, book_move("2g2f", 0, 0)}, {3, book_move("P*5e", 0, 0)}};
    // One move is stored already, so three more would make four.
    auto too_many = book.insert_moves(three);
    CHECK(too_many && too_many->display() == "invalid data: a book holds at most 3 moves");
    CHECK(book.move_count() == 1 && !book.contains(2));
    // Two more fill the book to exactly three. An empty batch is then still accepted, as it adds
    // nothing.
    CHECK(!book.insert_moves(std::span(three).first(2)));
    CHECK(!book.insert_moves({}));
    // A full book refuses a move both for a key it has and for a new one. The later check on key 3
    // shows that a refused insert leaves no empty entry behind.
    for (uint64_t key : {uint64_t(1), uint64_t(3)}) {
        auto e = book.insert_move(key, book_move("P*5e", 0, 0));
        CHECK(e && e->display() == "invalid data: a book holds at most 3 moves");
    }
    CHECK(book.size() == 2 && book.move_count() == 3 && !book.contains(3));
    CHECK(book.get(1)->moves == std::vector<BookMove>({book_move("7g7f", 0, 0), book_move("2g2f", 0, 0)}));
}

TEST(static_book_orders_keys_unsigned_and_moves_as_asked) {
    MemoryBook memory;
    // The high key has its top bit set, so a signed comparison would put it first. It is also
    // inserted first, so insertion order can't pass for key order.
    const uint64_t high = 0xfedcba9876543210, low = 0x0123456789abcdef;
    const BookMove inserted[] = {
        book_move("2g2f", 10, 9), book_move("7g7f", 50, 0), book_move("3g3f", 50, 1), book_move("1g1f", 50, 1),
    };
    for (const BookMove& m : inserted) CHECK(!memory.insert_move(high, m));
    CHECK(!memory.insert_move(low, book_move("5g5f", 0, 0)));

    StaticBook in_order = StaticBook::from_memory_book(memory);
    CHECK(in_order.size() == 2 && in_order.key_at(0) == low && in_order.key_at(1) == high);
    CHECK(in_order.get(high)->moves == std::vector<BookMove>(std::begin(inserted), std::end(inserted)));

    // Best first means score descending, then depth descending, then move value ascending. 3g3f
    // and 1g1f tie at score 50 and depth 1 and were inserted the other way round; 2g2f comes last
    // in spite of its depth of 9, since its score is only 10.
    StaticBook best_first = StaticBook::from_memory_book(memory, StaticBook::MoveOrder::BEST_FIRST);
    CHECK(best_first.get(high)->moves == std::vector<BookMove>({book_move("1g1f", 50, 1), book_move("3g3f", 50, 1),
                                                                book_move("7g7f", 50, 0), book_move("2g2f", 10, 9)}));
    CHECK(best_first.get(low)->moves == std::vector<BookMove>({book_move("5g5f", 0, 0)}));
}

// The static book of a log of moves is the static book of the memory book
// given the same moves, whatever the keys' spread and the log's size.
TEST(static_book_from_a_log_of_moves_is_the_memory_books) {
    std::mt19937_64 rng(13);
    for (size_t n : {0, 1, 5, 1023, 1024, 20000}) {
        for (int spread = 0; spread < 4; ++spread) {
            // About three moves fall on each key. The added 1 keeps the pool from being empty when
            // n / 3 is 0, which would make the modulo below divide by zero.
            std::vector<uint64_t> keys = test_keys(1 + n / 3, spread, rng);
            MemoryBook memory;
            DefaultInitVector<KeyedMove> log;
            for (size_t i = 0; i < n; ++i) {
                // Five moves, three scores and two depths give 30 possible values, so equal moves
                // and ties under one key are common in the larger logs.
                KeyedMove m{keys[rng() % keys.size()], {Move(rng() % 5), int16_t(rng() % 3), uint16_t(rng() % 2)}};
                CHECK(!memory.insert_move(m.key, m.move));
                log.push_back(m);
            }
            for (auto order : {StaticBook::MoveOrder::INSERTION, StaticBook::MoveOrder::BEST_FIRST}) {
                // Each order gets its own copy of the log, so the second build doesn't depend on
                // what the first did to its input.
                DefaultInitVector<KeyedMove> copy = log;
                CHECK(StaticBook::from_keyed_moves(copy, order).to_bytes() ==
                      StaticBook::from_memory_book(memory, order).to_bytes());
            }
        }
    }
}

// Lookups against a plain binary search, for sizes around the search
// table's steps and keys of every spread: each key is found with its own
// moves, and its neighbours only when they are keys too.
TEST(static_book_finds_exactly_its_keys) {
    std::mt19937_64 rng(11);
    for (size_t n : {0, 1, 2, 15, 16, 17, 31, 32, 33, 1000, 4099}) {
        for (int spread = 0; spread < 4; ++spread) {
            std::vector<uint64_t> keys = test_keys(n, spread, rng);
            MemoryBook memory;
            // Move and score are cut from the key itself, the low 14 bits and the top 16, so
            // entries of different keys tend to differ and a lookup that lands on a neighbour
            // shows. A repeated key gets a second equal move.
            for (uint64_t k : keys) CHECK(!memory.insert_move(k, BookMove{Move(k & 0x3FFF), int16_t(k >> 48), 0}));
            StaticBook book = StaticBook::from_memory_book(memory);
            // Sorting must come before unique, which removes only adjacent duplicates. The result
            // is both the expected size and the array for the binary search.
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            CHECK_EQ(book.size(), keys.size());
            for (uint64_t k : keys) {
                // Unsigned arithmetic wraps, so key 0 also probes UINT64_MAX.
                for (uint64_t probe : {k - 1, k, k + 1}) {
                    bool present = std::binary_search(keys.begin(), keys.end(), probe);
                    size_t i = book.find(probe);
                    CHECK_EQ(i != StaticBook::NOT_FOUND, present);
                    // The second condition keeps key_at from being asked for the index NOT_FOUND.
                    if (present && i != StaticBook::NOT_FOUND)
                        CHECK(book.key_at(i) == probe && book.get(probe)->moves == memory.get(probe)->moves);
                }
            }
            for (uint64_t probe : {uint64_t(0), UINT64_MAX, uint64_t(1) << 63})
                CHECK_EQ(book.contains(probe), std::binary_search(keys.begin(), keys.end(), probe));
        }
    }
}

TEST(book_values_print_as_their_python_classes_show_them) {
    // The numbers include the limits of their types: -32768 for a score and 65535 for a depth. A
    // BookKey is given as low half, then high half.
    const struct {
        std::string text, expected;
    } cases[] = {
        {book_key_repr({0, 0}), "BookKey(low=0x0, high=0x0)"},
        {book_key_repr({255, 0}), "BookKey(low=0xff, high=0x0)"},
        {book_key_text({0xfedcba9876543210, 0}), "0xfedcba9876543210"},
        {book_move_repr(book_move("8h2b+", -32768, 65535)), "BookMove(move=8h2b+, score=-32768, depth=65535)"},
        {book_move_text(book_move("P*5e", 0, 0)), "P*5e"},
        {book_entry_repr(0xabc, 2), "BookEntry(key=0xabc, moves=2)"},
        {memory_book_repr(3), "MemoryBook(len=3)"},
        {static_book_repr(0), "StaticBook(len=0)"},
    };
    for (const auto& c : cases) CHECK_EQ(c.text, c.expected);
}
