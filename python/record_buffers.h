#pragma once
// How position bytes and training records travel between the library and a
// caller's buffers: bytes-like objects, lists of ints, numpy arrays and
// structured records. Each protocol has a buffer-protocol shortcut for the
// common targets, taken only where it writes exactly what item-by-item
// assignment would.
#include <cstdint>

#include "binding.h"
#include "records/formats/training_records.h"

namespace zelkor::py {

// One 32-byte position encoding and its messages.
struct PositionBuffer {
    const RecordLayout& layout;  // the record type holding just the position
    const char* out_message;     // TypeError when `out` takes no bytes
    const char* length_message;  // ValueError for a sequence of another length
    const char* type_message;    // TypeError when nothing reads as bytes
};

// Writes the 32 bytes into `out`: a flat byte target takes them as its
// items, a record array or record into its position field of its first
// record. false with the error set.
bool write_position_bytes(PyObject* out, const uint8_t* bytes, const PositionBuffer& kind);

// Reads 32 bytes from a byte sequence, its position field, or its first item.
bool read_position_bytes(PyObject* in, const PositionBuffer& kind, uint8_t* bytes);

// Writes `record` (layout.size bytes) into `out`: as its items when it is a
// flat buffer of that many bytes, else by field into out[0], or into `out`
// itself as one structured record. `message` is the TypeError when nothing
// takes the record.
bool write_record(PyObject* out, const uint8_t* record, const RecordLayout& layout, const char* message);

// The numpy dtypes of the record layouts, built afresh: a dict name -> dtype,
// or nullptr with the error set (numpy missing or failing).
PyObject* build_dtypes();

}  // namespace zelkor::py
