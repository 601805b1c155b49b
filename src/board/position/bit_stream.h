#pragma once

#include <array>
#include <cassert>
#include <cstdint>

namespace zelkor {

// The 256-bit streams of the position codes. Stream bit k is bit k % 8 of
// byte k / 8, so the 32 bytes are four little-endian words and every field
// goes in least significant bit first: a code is its value and its length.
using PositionBytes = std::array<uint8_t, 32>;

inline constexpr unsigned POSITION_BITS = 256;

struct Code {
    uint8_t value;
    uint8_t bits;
};

// Gathers bits in a register and stores whole words; the caller guarantees
// that no more than 256 bits are written.
class BitWriter {
public:
    void put(uint32_t value, unsigned bits) {
        assert(bits <= 32 && (uint64_t(value) >> bits) == 0);
        acc_ |= uint64_t(value) << fill_;
        fill_ += bits;
        if (fill_ >= 64) {
            assert(word_ < 4);
            words_[word_++] = acc_;
            fill_ -= 64;
            // The bits that did not fit; bits - fill_ is 1..bits, never 64.
            acc_ = uint64_t(value) >> (bits - fill_);
        }
    }
    void put(Code c) { put(c.value, c.bits); }

    unsigned size() const { return word_ * 64 + fill_; }

    // The stream must be complete.
    void store(PositionBytes& out) const {
        assert(size() == POSITION_BITS);
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 8; ++b) out[8 * w + b] = uint8_t(words_[w] >> (8 * b));
    }

private:
    uint64_t words_[4]{};
    uint64_t acc_ = 0;
    unsigned fill_ = 0;
    unsigned word_ = 0;
};

// Reads the stream through an eight-bit window. The words past the end read
// as zeros, so the window may hang over bit 255; whoever decodes a code
// checks its length against left().
class BitReader {
public:
    explicit BitReader(const uint8_t* bytes) {
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 8; ++b) words_[w] |= uint64_t(bytes[8 * w + b]) << (8 * b);
    }

    unsigned left() const { return POSITION_BITS - pos_; }

    // The next eight bits, the first of them in bit 0.
    uint32_t peek8() const {
        assert(pos_ <= POSITION_BITS);
        unsigned w = pos_ >> 6, o = pos_ & 63;
        // (x << 1) << (63 - o) is x << (64 - o) without the undefined shift by 64.
        return uint32_t(((words_[w] >> o) | ((words_[w + 1] << 1) << (63 - o))) & 0xFF);
    }

    void skip(unsigned bits) { pos_ += bits; }

    // A field that starts in the first word, as the header does.
    uint32_t read_head(unsigned bits) {
        assert(pos_ + bits <= 64);
        uint32_t v = uint32_t((words_[0] >> pos_) & ((uint64_t(1) << bits) - 1));
        pos_ += bits;
        return v;
    }

private:
    uint64_t words_[6]{};
    unsigned pos_ = 0;
};

}  // namespace zelkor
