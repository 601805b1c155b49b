// The private submodule _pickle_state: the exact state that pickling needs
// where no public call rebuilds an object exactly. It is not part of __all__.
#include <algorithm>
#include <vector>

#include "book/book_key.h"
#include "book/memory_book.h"
#include "byte_data.h"
#include "record_values.h"
#include "records/record_image.h"

namespace zelkor::py {

namespace {

PyObject* record_state(const Shared<GameRecord>& record) {
    std::vector<uint8_t> image = record_image(record.get());
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(image.data()), Py_ssize_t(image.size()));
}

PyObject* record_from_state(const ByteData& state) {
    std::optional<GameRecord> record = record_from_image(state.bytes());
    if (!record) return raise_value_error("invalid GameRecord state");
    return box(std::move(*record));
}

PyObject* book_key(uint64_t low, uint64_t high) { return box(BookKey{low, high}); }

// The low halves of a memory book's keys, ascending.
PyObject* memory_book_keys(const Shared<MemoryBook>& book) {
    std::vector<uint64_t> keys;
    keys.reserve(book.get().size());
    book.get().for_each_entry([&](uint64_t key, auto&&) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    Ref list(PyList_New(Py_ssize_t(keys.size())));
    for (size_t i = 0; list && i < keys.size(); ++i) {
        PyObject* key = PyLong_FromUnsignedLongLong(keys[i]);
        if (!key) return nullptr;
        PyList_SET_ITEM(list.get(), Py_ssize_t(i), key);
    }
    return list.release();
}

PyMethodDef pickle_state_functions[] = {
    function<"record_state(record)", record_state>(),
    function<"record_from_state(state)", record_from_state>(),
    function<"book_key(low, high)", book_key>(),
    function<"memory_book_keys(book)", memory_book_keys>(),
};

}  // namespace

bool register_pickle_state(PyObject* module) {
    return add_submodule(module, "_pickle_state", pickle_state_functions);
}

}  // namespace zelkor::py
