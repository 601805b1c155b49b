// GameRecord.to_psv: the record's evaluated moves as PackedSfenValue entries,
// each a bytes object of 40.
#include "game_record_methods.h"
#include "records/formats/psv_entries.h"

namespace zelkor::py {

namespace {

// Collects the entries of the chosen lines of a record into one native vector, then copies each
// into a bytes object of a list sized beforehand. A collection error is raised before any Python
// object is made.
PyObject* to_psv(const GameRecord& r, bool include_main, bool include_variations) {
    DefaultInitVector<PackedSfenValueRecord> entries;
    if (auto e = collect_record_psv_entries(r, {include_main, include_variations}, entries)) return raise(*e);
    Ref list(PyList_New(Py_ssize_t(entries.size())));
    if (!list) return nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        PyObject* entry = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(entries[i].data()),
                                                    Py_ssize_t(entries[i].size()));
        if (!entry) return nullptr;
        // The list takes over the reference to entry, so it is not released here. If a later entry
        // fails, Ref drops the list with its unfilled slots still null, which a list's
        // deallocation accepts.
        PyList_SET_ITEM(list.get(), Py_ssize_t(i), entry);
    }
    return list.release();
}

}  // namespace

PyMethodDef GAME_RECORD_PSV_METHODS[] = {
    RecordMethods::method<"to_psv($self, *, include_main=True, include_variations=False)", to_psv>(),
    {},
};

}  // namespace zelkor::py
