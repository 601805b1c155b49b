// The byte image of a StaticBook, its checks, and its files.
#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "book/static_book.h"

namespace zelkor {

// The arrays are stored as the file lays them out, so they move between
// image and memory in single copies.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr char MAGIC[8] = {'Z', 'E', 'L', 'K', 'O', 'R', 'B', 'K'};
constexpr uint16_t VERSION = 1;
constexpr uint16_t FLAG_SCORE = 1, FLAG_DEPTH = 2;

template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
uint8_t* store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

template <class T>
std::span<const uint8_t> bytes_of(const DefaultInitVector<T>& v) {
    return {reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(T)};
}

BookError io_error(int err) { return BookError(BookErrorKind::IO, std::strerror(err)); }

// Paths reach the operating system as C strings, which end at the first NUL:
// such a path would name another file.
std::optional<BookError> check_path(const std::string& path) {
    if (path.find('\0') != std::string::npos) return BookError(BookErrorKind::IO, "path contains a NUL byte");
    return std::nullopt;
}

}  // namespace

// The image is the header followed by the three arrays as they lie in memory.
// An empty array's part may have no data pointer, which the C copy and write
// functions must not be given.
std::array<std::span<const uint8_t>, 4> StaticBook::image_parts(std::array<uint8_t, HEADER_SIZE>& header) const {
    std::memcpy(header.data(), MAGIC, sizeof MAGIC);
    uint8_t* p = header.data() + sizeof MAGIC;
    p = store<uint16_t>(p, VERSION);
    p = store<uint16_t>(p, FLAG_SCORE | FLAG_DEPTH);
    p = store<uint8_t>(p, sizeof(uint64_t));
    p = store<uint8_t>(p, 0);
    p = store<uint32_t>(p, uint32_t(keys_.size()));
    store<uint32_t>(p, uint32_t(moves_.size()));
    return {std::span<const uint8_t>(header), bytes_of(keys_), bytes_of(offsets_), bytes_of(moves_)};
}

void StaticBook::write_bytes(uint8_t* out) const {
    std::array<uint8_t, HEADER_SIZE> header;
    for (std::span<const uint8_t> part : image_parts(header)) {
        if (part.empty()) continue;
        std::memcpy(out, part.data(), part.size());
        out += part.size();
    }
}

std::vector<uint8_t> StaticBook::to_bytes() const {
    std::vector<uint8_t> bytes(byte_size());
    write_bytes(bytes.data());
    return bytes;
}

std::optional<BookError> StaticBook::from_bytes(std::span<const uint8_t> bytes, StaticBook& out) {
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    const auto fail = [](BookErrorKind k) { return BookError(k); };
    const BookErrorKind eof = BookErrorKind::UNEXPECTED_EOF;

    if (size < 8) return fail(eof);
    if (std::memcmp(data, MAGIC, sizeof MAGIC) != 0) return fail(BookErrorKind::MAGIC_MISMATCH);
    if (size < 10) return fail(eof);
    if (load<uint16_t>(data + 8) != VERSION) return fail(BookErrorKind::VERSION_MISMATCH);
    if (size < 12) return fail(eof);
    uint16_t flags = load<uint16_t>(data + 10);
    if ((flags & (FLAG_SCORE | FLAG_DEPTH)) != (FLAG_SCORE | FLAG_DEPTH))
        return fail(BookErrorKind::SCORE_DEPTH_REQUIRED);
    if (size < HEADER_SIZE) return fail(eof);
    const size_t key_size = data[12];
    if (key_size != 8 && key_size != 16) return fail(BookErrorKind::INVALID_KEY_SIZE);
    const size_t n = load<uint32_t>(data + 14);
    const size_t m = load<uint32_t>(data + 18);

    // Every count is below 2^32, so no sum below overflows; nothing is
    // allocated before the bytes it describes are known to be there.
    const size_t keys_at = HEADER_SIZE;
    const size_t offsets_at = keys_at + n * key_size;
    if (offsets_at > size) return fail(eof);
    const size_t moves_at = offsets_at + (n + 1) * sizeof(uint32_t);
    if (moves_at > size) return fail(eof);

    StaticBook book;
    book.offsets_.resize(n + 1);
    uint32_t previous = 0;
    for (size_t i = 0; i <= n; ++i) {
        uint32_t offset = load<uint32_t>(data + offsets_at + 4 * i);
        if (offset < previous) return fail(BookErrorKind::OFFSETS_DECREASING);
        book.offsets_[i] = previous = offset;
    }
    if (previous != m) return fail(BookErrorKind::LAST_OFFSET_MISMATCH);
    // The first offset is taken as written: a book whose moves start later
    // keeps the moves before it, unreachable but part of the image.

    const size_t end = moves_at + m * sizeof(BookMove);
    if (end > size) return fail(eof);
    if (end != size) return fail(BookErrorKind::TRAILING_BYTES);

    book.keys_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t key = load<uint64_t>(data + keys_at + key_size * i);
        if (i > 0 && key <= book.keys_[i - 1]) return fail(BookErrorKind::KEYS_NOT_ASCENDING);
        book.keys_[i] = key;
    }
    book.moves_.resize(m);
    if (m) std::memcpy(book.moves_.data(), data + moves_at, m * sizeof(BookMove));
    book.index_keys();
    out = std::move(book);
    return std::nullopt;
}

std::optional<BookError> StaticBook::from_file(const std::string& path, StaticBook& out) {
    if (auto e = check_path(path)) return e;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return io_error(errno);
    // Room for a regular file and one byte more, so that its end is seen in
    // one read; anything else grows as it reads.
    struct stat st;
    bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    DefaultInitVector<uint8_t> bytes(regular ? size_t(st.st_size) + 1 : size_t(1) << 16);
    size_t used = 0;
    while (size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, f)) {
        used += got;
        if (used == bytes.size()) bytes.resize(2 * used);
    }
    int err = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (err) return io_error(err);
    return from_bytes({bytes.data(), used}, out);
}

std::optional<BookError> StaticBook::write_file(const std::string& path) const {
    if (auto e = check_path(path)) return e;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return io_error(errno);
    std::array<uint8_t, HEADER_SIZE> header;
    int err = 0;
    for (std::span<const uint8_t> part : image_parts(header))
        if (!err && !part.empty() && std::fwrite(part.data(), 1, part.size(), f) != part.size()) err = errno;
    if (std::fclose(f) != 0 && !err) err = errno;
    if (err) return io_error(err);
    return std::nullopt;
}

}  // namespace zelkor
