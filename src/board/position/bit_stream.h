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
    // Up to 64 bits at once: a code, a run of empty squares with the piece
    // after it, or every copy of a hand piece.
    void put(uint64_t value, unsigned bits) {
        assert(bits <= 64 && (bits == 64 || (value >> bits) == 0));
        acc_ |= value << fill_;
        unsigned total = fill_ + bits;
        if (total >= 64) {
            assert(word_ < 4);
            words_[word_++] = acc_;
            // The bits that did not fit (none when fill_ was 0): value >> (64 - fill_).
            acc_ = (value >> 1) >> (63 - fill_);
            total -= 64;
        }
        fill_ = total;
    }
    void put(Code c) { put(c.value, c.bits); }
    // Any number of 0 bits.
    void put_zeros(unsigned bits) {
        fill_ += bits;
        while (fill_ >= 64) {
            assert(word_ < 4);
            words_[word_++] = acc_;
            acc_ = 0;
            fill_ -= 64;
        }
    }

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

// Reads the stream through a register that holds the next 56 to 63 bits, so
// that taking a code is a shift and a table lookup; a copy of the bytes with
// zeros behind them lets the register refill with whole-word loads and the
// window hang over bit 255. Whoever decodes a code checks its length against
// left().
class BitReader {
public:
    explicit BitReader(const uint8_t* bytes) {
        for (unsigned i = 0; i < 32; ++i) bytes_[i] = bytes[i];
        refill();
    }

    unsigned left() const { return POSITION_BITS - pos_; }

    // The next eight bits, the first of them in bit 0.
    uint32_t peek8() const { return uint32_t(buf_ & 0xFF); }

    // At most 8 bits at a time, and no further than 8 bits past the end.
    void skip(unsigned bits) {
        assert(bits <= 8 && pos_ + bits <= POSITION_BITS + 8);
        buf_ >>= bits;
        avail_ -= bits;
        pos_ += bits;
        if (avail_ < 8) refill();
    }

    uint32_t read(unsigned bits) {
        uint32_t v = uint32_t(buf_ & ((1u << bits) - 1));
        skip(bits);
        return v;
    }

private:
    // Tops the register up to 56..63 bits with the whole bytes that fit.
    void refill() {
        uint64_t word = 0;
        for (int b = 0; b < 8; ++b) word |= uint64_t(bytes_[next_byte_ + b]) << (8 * b);
        buf_ |= word << avail_;
        next_byte_ += (63 - avail_) >> 3;
        avail_ |= 56;
    }

    uint64_t buf_ = 0;
    unsigned avail_ = 0;
    unsigned next_byte_ = 0;
    unsigned pos_ = 0;
    // The register never runs more than 63 bits ahead of bit 264.
    uint8_t bytes_[48]{};
};

}  // namespace zelkor
