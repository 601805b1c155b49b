// Policy move labels: the labelling functions and the label tables.
#include "binding.h"
#include "labels/policy.h"

namespace zelkor::py {

namespace {

// Converts between moves, policy labels and compact labels, and publishes the mappings as
// functions and as module lists. Functions that take a label check it against the matching count
// before using it, and raise ValueError when it is too large. The compact form is optional: a
// label may have no compact counterpart.
constexpr const char* LABEL_RANGE = "move label must be in 0..2187";
constexpr const char* COMPACT_RANGE = "compact move label must be in 0..1496";

PyObject* move_label(AnyMove move, Color turn) {
    auto label = MoveLabel::from_move(move.value, turn);
    return label ? to_python(*label) : raise_value_error("move cannot be encoded as a policy label");
}

// Unlike move_label, this does not raise for a move that has no label. That case and a label
// without a compact form both give an empty optional, so the caller cannot tell them apart.
std::optional<uint16_t> compact_move_label(AnyMove move, Color turn) {
    auto label = MoveLabel::from_move(move.value, turn);
    return label ? move_label_to_compact(*label) : std::nullopt;
}

PyObject* label_to_compact(uint16_t label) {
    if (label >= MOVE_LABEL_COUNT) return raise_value_error(LABEL_RANGE);
    return to_python(move_label_to_compact(label));
}

PyObject* compact_to_label(uint16_t label) {
    // The check must come before the lookup, since the table is indexed directly and has no entry
    // at or past the count.
    if (label >= COMPACT_MOVE_LABEL_COUNT) return raise_value_error(COMPACT_RANGE);
    return to_python(COMPACT_TO_MOVE_LABEL[label]);
}

PyObject* is_valid_label(uint16_t label) {
    if (label >= MOVE_LABEL_COUNT) return raise_value_error(LABEL_RANGE);
    return to_python(is_structurally_valid_move_label(label));
}

PyMethodDef FUNCTIONS[] = {
    function<"move_label(move, turn)", move_label>(),
    function<"compact_move_label(move, turn)", compact_move_label>(),
    function<"move_label_to_compact(label)", label_to_compact>(),
    function<"compact_move_label_to_move_label(label)", compact_to_label>(),
    function<"is_structurally_valid_move_label(label)", is_valid_label>(),
};

// Fresh lists, so that a caller's edits never reach the library's tables.
PyObject* label_to_compact_list() {
    Ref list(PyList_New(MOVE_LABEL_COUNT));
    if (!list) return nullptr;
    for (int l = 0; l < MOVE_LABEL_COUNT; ++l) {
        PyObject* item = to_python(move_label_to_compact(uint16_t(l)));
        // The list starts with null items, so a half-filled one can still be released by Ref on
        // this early return.
        if (!item) return nullptr;
        // PyList_SET_ITEM takes over the reference to item, so it is not released here.
        PyList_SET_ITEM(list.get(), l, item);
    }
    return list.release();
}

PyObject* compact_to_label_list() {
    Ref list(PyList_New(COMPACT_MOVE_LABEL_COUNT));
    if (!list) return nullptr;
    for (int c = 0; c < COMPACT_MOVE_LABEL_COUNT; ++c) {
        PyObject* item = to_python(COMPACT_TO_MOVE_LABEL[c]);
        if (!item) return nullptr;
        PyList_SET_ITEM(list.get(), c, item);
    }
    return list.release();
}

}  // namespace

bool register_label_constants(PyObject* module) {
    // A list builder that fails returns null, which add_to_module reports as false, and the &&
    // chain then stops with the Python error still set.
    return add_to_module(module, "MOVE_LABEL_COUNT", to_python(MOVE_LABEL_COUNT)) &&
           add_to_module(module, "COMPACT_MOVE_LABEL_COUNT", to_python(COMPACT_MOVE_LABEL_COUNT)) &&
           add_to_module(module, "MOVE_LABEL_TO_COMPACT", label_to_compact_list()) &&
           add_to_module(module, "COMPACT_TO_MOVE_LABEL", compact_to_label_list());
}

bool register_label_functions(PyObject* module) { return add_functions(module, FUNCTIONS); }

}  // namespace zelkor::py
