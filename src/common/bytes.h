#pragma once
// Little-endian integers in byte buffers. A reader never reads past its
// buffer: a read that does not fit fails and consumes nothing.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace zelkor {

template <std::integral T>
constexpr T load_le(const uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = U(v | U(U(p[i]) << (8 * i)));
    return T(v);
}

template <std::integral T>
constexpr void store_le(uint8_t* p, T value) {
    auto v = std::make_unsigned_t<T>(value);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = uint8_t(v >> (8 * i));
}

class ByteReader {
public:
    constexpr ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    constexpr explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    constexpr size_t position() const { return pos_; }
    constexpr size_t remaining() const { return size_ - pos_; }
    constexpr bool at_end() const { return pos_ == size_; }

    template <std::integral T>
    constexpr std::optional<T> read() {
        if (remaining() < sizeof(T)) return std::nullopt;
        T v = load_le<T>(data_ + pos_);
        pos_ += sizeof(T);
        return v;
    }

    // The next n bytes, where they lie.
    constexpr std::optional<std::span<const uint8_t>> take(size_t n) {
        if (remaining() < n) return std::nullopt;
        std::span<const uint8_t> s(data_ + pos_, n);
        pos_ += n;
        return s;
    }

    constexpr bool skip(size_t n) { return take(n).has_value(); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Appends to a growing buffer.
class ByteWriter {
public:
    template <std::integral T>
    void put(T value) {
        size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        store_le(bytes_.data() + at, value);
    }
    void put_bytes(std::span<const uint8_t> s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    // Fills in a value over bytes already written (a length known only at the end).
    template <std::integral T>
    void put_at(size_t at, T value) {
        store_le(bytes_.data() + at, value);
    }

    size_t size() const { return bytes_.size(); }
    void reserve(size_t n) { bytes_.reserve(n); }
    // Drops what was written after the first n bytes.
    void truncate(size_t n) { bytes_.resize(std::min(n, bytes_.size())); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> release() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace zelkor
