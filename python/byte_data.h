#pragma once
// Binary input given as an object that exports bytes (bytes, bytearray,
// memoryview, a one-dimensional numpy uint8 array), read where it lies, or as
// any other sequence of ints 0..255, copied.
#include <cstdint>
#include <span>
#include <vector>

#include "binding.h"

namespace zelkor::py {

class ByteData {
public:
    ByteData() = default;
    ByteData(const ByteData&) = delete;
    ByteData& operator=(const ByteData&) = delete;
    ~ByteData() {
        if (held_) PyBuffer_Release(&view_);
    }

    std::span<const uint8_t> bytes() const { return bytes_; }

private:
    friend struct Arg<ByteData>;
    Py_buffer view_{};
    bool held_ = false;
    std::vector<uint8_t> copy_;
    std::span<const uint8_t> bytes_;
};

// TypeError (naming the argument) for a str or anything that is neither a
// byte buffer nor a sequence of ints; OverflowError for an int outside 0..255.
template <>
struct Arg<ByteData> {
    static bool convert(PyObject* o, const char* name, ByteData& out);
};

}  // namespace zelkor::py
