/*
 * Tests the static book's byte image and its file functions. Two images written by hand as hex are
 * the fixed points: the writer must produce them exactly, and the reader must accept them and give
 * back the same book. Broken inputs are made by patching or cutting a copy with with_bytes and
 * truncated, and each must give its exact message. The last tests check that a failed read leaves
 * the target book as it was and that system errors reach the caller.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "book/static_book.h"
#include "check.h"

using namespace zelkor;

namespace {

using Bytes = std::vector<uint8_t>;

// Hex digit pairs; spaces and line breaks are for the reader.
Bytes hex(std::string_view text) {
    // Accepts digits and lowercase a to f only. The two digits of a byte must stand together,
    // because a space is skipped only between pairs: "3b" gives 3 * 16 + 11 = 59.
    Bytes b;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\n') continue;
        b.push_back(uint8_t(digit(text[i]) * 16 + digit(text[i + 1])));
        ++i;
    }
    return b;
}

// The header is 8 + 2 + 2 + 1 + 1 + 4 + 4 = 22 bytes. There is one more offset than there are
// entries, so even an empty book has one and takes 26 bytes.
const Bytes EMPTY_BOOK = hex(
    "5a454c4b4f52424b 0100 0300 08 00 00000000 00000000"  // magic, version, flags, key size, reserved, N, M
    " 00000000");                                          // offsets

// 0xfedcba9876543210: P*5e (300, 0), 8h2b+ (-32768, 65535). 0x0123456789abcdef: 7g7f (-1, 2).
const Bytes TWO_ENTRY_BOOK = hex(
    "5a454c4b4f52424b 0100 0300 08 00 02000000 03000000"
    " efcdab8967452301 1032547698badcfe"         // keys at 22
    " 00000000 01000000 03000000"                // offsets at 38
    " 3b1e ffff 0200  a840 2c01 0000  0aa3 0080 ffff");  // moves at 50

// The two keys of the image above, low one first as the file must have them. Entry i owns the
// moves from offset i up to offset i + 1: with 0, 1, 3 the low key has move 0 and the high key
// moves 1 and 2.
const uint64_t LOW_KEY = 0x0123456789abcdef, HIGH_KEY = 0xfedcba9876543210;

// Inserts the high key first and puts the low key's move between its two, so the hand-made image
// comes out only if keys are sorted and the moves of one key are gathered in insertion order.
MemoryBook two_entry_memory_book() {
    MemoryBook m;
    CHECK(!m.insert_move(HIGH_KEY, {*move_from_usi("P*5e"), 300, 0}));
    CHECK(!m.insert_move(LOW_KEY, {*move_from_usi("7g7f"), -1, 2}));
    CHECK(!m.insert_move(HIGH_KEY, {*move_from_usi("8h2b+"), -32768, 65535}));
    return m;
}

// Overwrites bytes in a copy and never lengthens it, so the patch must fit inside the image.
Bytes with_bytes(Bytes b, size_t at, const Bytes& part) {
    std::copy(part.begin(), part.end(), b.begin() + ptrdiff_t(at));
    return b;
}
// Meant for cutting: a size beyond the image would pad it with zero bytes instead.
Bytes truncated(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// Success reads as "accepted", which is none of the expected messages, so an image that wrongly
// passes fails the comparison.
std::string read_error(const Bytes& bytes) {
    StaticBook book;
    auto e = StaticBook::from_bytes(bytes, book);
    return e ? e->display() : "accepted";
}

}  // namespace

TEST(static_book_writes_the_hand_made_images) {
    // A default-constructed book and one built from an empty memory book must write the same 26
    // bytes.
    CHECK(StaticBook().to_bytes() == EMPTY_BOOK);
    CHECK(StaticBook::from_memory_book(MemoryBook()).to_bytes() == EMPTY_BOOK);
    StaticBook two = StaticBook::from_memory_book(two_entry_memory_book());
    CHECK(two.to_bytes() == TWO_ENTRY_BOOK);
    // byte_size must agree with what to_bytes writes: 22 + 2 * 8 + 3 * 4 + 3 * 6 = 68.
    CHECK_EQ(two.byte_size(), TWO_ENTRY_BOOK.size());
}

// Every accepted form reads as the same book and writes the canonical image.
TEST(static_book_reads_the_images_it_accepts) {
    // What the reader tolerates is not kept: extra flag bits, a nonzero reserved byte and the
    // second half of a 16-byte key are all gone when the book is written again.
    const struct {
        const char* name;
        Bytes bytes;
        Bytes canonical;
    } cases[] = {
        {"empty", EMPTY_BOOK, EMPTY_BOOK},
        {"two entries", TWO_ENTRY_BOOK, TWO_ENTRY_BOOK},
        {"unknown flag bits and a reserved byte", with_bytes(TWO_ENTRY_BOOK, 10, hex("ffff 08 7f")), TWO_ENTRY_BOOK},
        {"16-byte keys: the first 8 bytes are the key",
         hex("5a454c4b4f52424b 0100 0300 10 00 02000000 03000000"
             " efcdab8967452301 ffffffffffffffff 1032547698badcfe 0000000000000001"
             " 00000000 01000000 03000000"
             " 3b1e ffff 0200  a840 2c01 0000  0aa3 0080 ffff"),
         TWO_ENTRY_BOOK},
    };
    for (const auto& c : cases) {
        StaticBook book;
        auto e = StaticBook::from_bytes(c.bytes, book);
        // Prints the case's name, since the checks below are the same for each of them.
        if (e) std::fprintf(stderr, "%s: %s\n", c.name, e->display().c_str());
        CHECK(!e);
        CHECK(book.to_bytes() == c.canonical);
    }
    StaticBook book;
    CHECK(!StaticBook::from_bytes(TWO_ENTRY_BOOK, book));
    const BookEntry low_entry{LOW_KEY, {{*move_from_usi("7g7f"), -1, 2}}};
    CHECK(book.get(LOW_KEY) == low_entry);
    // LOW_KEY + 1 and 0 are close to the stored keys or at the edge of the range, and neither may
    // be found.
    CHECK(book.get(HIGH_KEY)->moves.size() == 2 && !book.contains(0) && !book.contains(LOW_KEY + 1));
}

// Each check in its order: a file broken in two ways reports the earlier.
TEST(static_book_reader_refuses_each_broken_image_with_its_message) {
    const std::string EOF_TEXT = "invalid book format: unexpected eof";
    // Changes only the last byte of the magic, so a comparison that stopped short of eight bytes
    // would let it pass.
    const Bytes wrong_magic = with_bytes(TWO_ENTRY_BOOK, 7, hex("58"));
    // Also used cut off right after the version: the version error must then win over the missing
    // flags.
    const Bytes version_2 = with_bytes(TWO_ENTRY_BOOK, 8, hex("0200"));
    // Patches go by position: flags at 10, key size at 12, entry count at 14, move count at 18,
    // keys at 22, offsets at 38. Writing 4 at 42 makes the offsets 0, 4, 3, which decrease;
    // writing 2 at 46 makes the last one disagree with the count of 3. The patch with agreeing
    // offsets covers bytes 18 to 49, so the move section stays three moves long while the header
    // claims 2^32 - 1.
    const struct {
        const char* name;
        Bytes bytes;
        std::string text;
    } cases[] = {
        {"nothing", {}, EOF_TEXT},
        {"part of the magic", truncated(TWO_ENTRY_BOOK, 7), EOF_TEXT},
        {"wrong magic", wrong_magic, "invalid book format: magic mismatch"},
        {"wrong magic, no version", truncated(wrong_magic, 8), "invalid book format: magic mismatch"},
        {"magic alone", truncated(TWO_ENTRY_BOOK, 8), EOF_TEXT},
        {"version 2", version_2, "unsupported feature: version mismatch"},
        {"version 2, no flags", truncated(version_2, 10), "unsupported feature: version mismatch"},
        {"version 0", with_bytes(TWO_ENTRY_BOOK, 8, hex("0000")), "unsupported feature: version mismatch"},
        {"score without depth", with_bytes(TWO_ENTRY_BOOK, 10, hex("0100")),
         "unsupported feature: score/depth is required"},
        {"depth without score", with_bytes(TWO_ENTRY_BOOK, 10, hex("fe00")),
         "unsupported feature: score/depth is required"},
        {"key size 4", with_bytes(TWO_ENTRY_BOOK, 12, hex("04")), "unsupported feature: invalid key size"},
        {"2^32 - 1 entries", with_bytes(TWO_ENTRY_BOOK, 14, hex("ffffffff")), EOF_TEXT},
        {"2^32 - 1 moves", with_bytes(TWO_ENTRY_BOOK, 18, hex("ffffffff")),
         "invalid book format: last offset must match move count"},
        {"2^32 - 1 moves, offsets agreeing",
         with_bytes(TWO_ENTRY_BOOK, 18, hex("ffffffff 0000000000000000 0000000000000001 00000000 00000000 ffffffff")),
         EOF_TEXT},
        {"decreasing offsets", with_bytes(TWO_ENTRY_BOOK, 42, hex("04000000")),
         "invalid book format: offsets must be non-decreasing"},
        {"last offset below the move count", with_bytes(TWO_ENTRY_BOOK, 46, hex("02000000")),
         "invalid book format: last offset must match move count"},
        {"a byte after the moves", hex("5a454c4b4f52424b 0100 0300 08 00 00000000 00000000 00000000 00"),
         "invalid book format: trailing bytes"},
        {"keys descending", with_bytes(TWO_ENTRY_BOOK, 22, hex("1032547698badcfe efcdab8967452301")),
         "invalid book format: keys must be strictly ascending"},
        {"a key twice", with_bytes(TWO_ENTRY_BOOK, 22, hex("efcdab8967452301 efcdab8967452301")),
         "invalid book format: keys must be strictly ascending"},
        {"keys descending and a byte after the moves",
         [] {
             // Two faults at once: the trailing byte is reported, so the length is checked before
             // the order of the keys.
             Bytes b = with_bytes(TWO_ENTRY_BOOK, 22, hex("1032547698badcfe efcdab8967452301"));
             b.push_back(0);
             return b;
         }(),
         "invalid book format: trailing bytes"},
    };
    for (const auto& c : cases) {
        std::string got = read_error(c.bytes);
        if (got != c.text) std::fprintf(stderr, "%s: %s\n", c.name, got.c_str());
        CHECK_EQ(got, c.text);
    }
    // Cut anywhere after a sound header, a book is short of something.
    for (size_t size = 0; size < TWO_ENTRY_BOOK.size(); ++size)
        CHECK_EQ(read_error(truncated(TWO_ENTRY_BOOK, size)), EOF_TEXT);
    // An empty book still needs its one offset, so a complete header of 22 bytes is short as well.
    for (size_t size = 0; size < EMPTY_BOOK.size(); ++size)
        CHECK_EQ(read_error(truncated(EMPTY_BOOK, size)), EOF_TEXT);
}

TEST(static_book_reader_leaves_the_book_alone_on_failure) {
    StaticBook book = StaticBook::from_memory_book(two_entry_memory_book());
    // Cut at 60, the image ends inside the moves, which start at 50, so the header, keys and
    // offsets have been present in full by then.
    CHECK(StaticBook::from_bytes(truncated(TWO_ENTRY_BOOK, 60), book).has_value());
    // Turns the first key into a copy of the second. The image has the right length and fails only
    // on key order, one of the last checks, and the book must still be untouched.
    CHECK(StaticBook::from_bytes(with_bytes(TWO_ENTRY_BOOK, 22, hex("1032547698badcfe")), book).has_value());
    CHECK(book.to_bytes() == TWO_ENTRY_BOOK);
}

TEST(static_book_files_round_trip_and_report_the_system_error) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("zelkor_book_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "two.book").string();

    StaticBook book = StaticBook::from_memory_book(two_entry_memory_book());
    CHECK(!book.write_file(path));
    CHECK_EQ(fs::file_size(path), TWO_ENTRY_BOOK.size());
    StaticBook read;
    CHECK(!StaticBook::from_file(path, read));
    CHECK(read.to_bytes() == TWO_ENTRY_BOOK);
    // Writing again truncates.
    CHECK(!StaticBook().write_file(path));
    // The book held two entries before this read, so a size of 0 shows that a successful read
    // replaces the old contents.
    CHECK(!StaticBook::from_file(path, read) && read.size() == 0);

    // The calls run while this array is being filled, so the directory and the file must exist by
    // now. The two NUL cases start with the path of a real file: a system call would stop at the
    // NUL and open that file, so the path has to be refused before it gets there.
    const struct {
        std::optional<BookError> error;
        std::string text;
    } cases[] = {
        {StaticBook::from_file((dir / "missing.book").string(), read), "io error: No such file or directory"},
        {StaticBook::from_file(dir.string(), read), "io error: Is a directory"},
        {book.write_file((dir / "missing" / "x.book").string()), "io error: No such file or directory"},
        {book.write_file(path + std::string(1, '\0') + "x"), "io error: path contains a NUL byte"},
        {StaticBook::from_file(path + std::string(1, '\0'), read), "io error: path contains a NUL byte"},
    };
    for (const auto& c : cases) CHECK_EQ(c.error ? c.error->display() : "no error", c.text);
    // The debug form names the kind of error and quotes the message, where display uses a plain
    // prefix.
    CHECK(cases[0].error && cases[0].error->debug() == "Io(\"No such file or directory\")");
    // The failed reads above all had this book as their target and must have left it empty.
    CHECK(read.size() == 0);
    fs::remove_all(dir);
}
