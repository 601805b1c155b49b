// Policy move labels: the labelling functions and the label tables.
#include "labels/policy.h"
#include "objects.h"

namespace zelkor::py {

namespace {

constexpr const char* LABEL_RANGE = "move label must be in 0..2187";
constexpr const char* COMPACT_RANGE = "compact move label must be in 0..1496";

// Parses (move, turn) and labels the move; nullopt with no error set when the
// move has no label.
bool label_of(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
              std::optional<uint16_t>& label) {
    uint16_t move = 0;
    uint8_t turn = 0;
    if (!parse(sig, args, nargs, kwnames, move_arg(move), value_arg(state.Color, turn))) return false;
    label = MoveLabel::from_move(move, Color(turn));
    return true;
}

PyObject* move_label(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"move_label", {"move", "turn"}, 2};
    std::optional<uint16_t> label;
    if (!label_of(sig, args, nargs, kwnames, label)) return nullptr;
    return label ? integer(*label) : value_error("move cannot be encoded as a policy label");
}

PyObject* compact_label(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"compact_move_label", {"move", "turn"}, 2};
    std::optional<uint16_t> label;
    if (!label_of(sig, args, nargs, kwnames, label)) return nullptr;
    auto compact = label ? move_label_to_compact(*label) : std::nullopt;
    return compact ? integer(*compact) : none();
}

bool parse_label(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, uint16_t& label,
                 int count, const char* range_message) {
    if (!parse(sig, args, nargs, kwnames, int_arg(label))) return false;
    if (label < count) return true;
    value_error(range_message);
    return false;
}

PyObject* label_to_compact(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"move_label_to_compact", {"label"}, 1};
    uint16_t label = 0;
    if (!parse_label(sig, args, nargs, kwnames, label, MOVE_LABEL_COUNT, LABEL_RANGE)) return nullptr;
    auto compact = move_label_to_compact(label);
    return compact ? integer(*compact) : none();
}

PyObject* compact_to_label(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"compact_move_label_to_move_label", {"label"}, 1};
    uint16_t label = 0;
    if (!parse_label(sig, args, nargs, kwnames, label, COMPACT_MOVE_LABEL_COUNT, COMPACT_RANGE)) return nullptr;
    return integer(COMPACT_TO_MOVE_LABEL[label]);
}

PyObject* is_valid_label(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"is_structurally_valid_move_label", {"label"}, 1};
    uint16_t label = 0;
    if (!parse_label(sig, args, nargs, kwnames, label, MOVE_LABEL_COUNT, LABEL_RANGE)) return nullptr;
    return boolean(is_structurally_valid_move_label(label));
}

PyMethodDef FUNCTIONS[] = {
    ZK_METHOD("move_label", move_label, "move_label(move, turn)"),
    ZK_METHOD("compact_move_label", compact_label, "compact_move_label(move, turn)"),
    ZK_METHOD("move_label_to_compact", label_to_compact, "move_label_to_compact(label)"),
    ZK_METHOD("compact_move_label_to_move_label", compact_to_label, "compact_move_label_to_move_label(label)"),
    ZK_METHOD("is_structurally_valid_move_label", is_valid_label, "is_structurally_valid_move_label(label)"),
};

// Fresh lists, so that a caller's edits never reach the library's tables.
PyObject* label_to_compact_list() {
    Ref list(PyList_New(MOVE_LABEL_COUNT));
    if (!list) return nullptr;
    for (int l = 0; l < MOVE_LABEL_COUNT; ++l) {
        auto compact = move_label_to_compact(uint16_t(l));
        PyObject* item = compact ? integer(*compact) : none();
        if (!item) return nullptr;
        PyList_SET_ITEM(list.get(), l, item);
    }
    return list.release();
}

PyObject* compact_to_label_list() {
    Ref list(PyList_New(COMPACT_MOVE_LABEL_COUNT));
    if (!list) return nullptr;
    for (int c = 0; c < COMPACT_MOVE_LABEL_COUNT; ++c) {
        PyObject* item = integer(COMPACT_TO_MOVE_LABEL[c]);
        if (!item) return nullptr;
        PyList_SET_ITEM(list.get(), c, item);
    }
    return list.release();
}

}  // namespace

bool register_label_constants(PyObject* module) {
    return add_to_module(module, "MOVE_LABEL_COUNT", integer(MOVE_LABEL_COUNT)) &&
           add_to_module(module, "COMPACT_MOVE_LABEL_COUNT", integer(COMPACT_MOVE_LABEL_COUNT)) &&
           add_to_module(module, "MOVE_LABEL_TO_COMPACT", label_to_compact_list()) &&
           add_to_module(module, "COMPACT_TO_MOVE_LABEL", compact_to_label_list());
}

bool register_label_functions(PyObject* module) {
    for (PyMethodDef& def : FUNCTIONS)
        if (!add_to_module(module, def.ml_name, PyCFunction_New(&def, nullptr))) return false;
    return true;
}

}  // namespace zelkor::py
