#pragma once
// How position bytes and training records travel between the library and a
// caller's buffers: bytes-like objects, lists of ints, numpy arrays and
// structured records. Each protocol has a buffer-protocol shortcut for the
// common targets, taken only where it writes exactly what item-by-item
// assignment would.
#include <cstdint>
#include <initializer_list>

#include "binding.h"

namespace zelkor::py {

constexpr Py_ssize_t POSITION_BYTES = 32;

// Names and messages of one 32-byte position encoding.
struct PositionBuffer {
    const char* key;             // "hcp": the field of a structured record
    const char* dtype;           // "HuffmanCodedPos": the matching record type
    const char* out_message;     // TypeError when `out` takes no bytes
    const char* length_message;  // ValueError for a sequence of another length
    const char* type_message;    // TypeError when nothing reads as bytes
};

// Writes the 32 bytes into `out`: as its items when it has 32, else into
// out[0][key]. false with the error set.
bool write_position_bytes(PyObject* out, const uint8_t* bytes, const PositionBuffer& kind);

// Reads 32 bytes from a byte sequence, its `key` field, or its first item.
bool read_position_bytes(PyObject* in, const PositionBuffer& kind, uint8_t* bytes);

struct RecordField {
    const char* name;
    long value;
};

// One fixed-size training record and its numpy field names.
struct RecordBuffer {
    Py_ssize_t size;
    const char* dtype;
    const char* position_key;
    const char* pad_key;  // written 0 when the target has it
    const char* message;  // TypeError when `out` takes no record
};

// Writes `record` into `out`: as its items when it has `size` of them, else
// by field into out[0], or into `out` itself as one structured record.
bool write_record(PyObject* out, const uint8_t* record, const RecordBuffer& kind,
                  std::initializer_list<RecordField> fields);

}  // namespace zelkor::py
