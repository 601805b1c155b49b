// RepetitionState: the repetition verdict of a position.
#include "board/state_info.h"
#include "objects.h"

namespace zelkor::py {

PyObject* new_repetition_state(uint8_t r) { return box<uint8_t>(state.RepetitionState, r); }

namespace {

uint8_t self_value(PyObject* self) { return unbox<uint8_t>(self); }

PyObject* RepetitionState_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"RepetitionState.__new__", {}, 0};
    if (!parse(sig, args, nargs, kwnames)) return nullptr;
    return new_repetition_state(uint8_t(RepetitionState::NONE));
}

PyObject* RepetitionState_str(PyObject* self) { return text(repetition_state_text(RepetitionState(self_value(self)))); }
PyObject* RepetitionState_to_usi(PyObject* self, PyObject*) { return RepetitionState_str(self); }
PyObject* RepetitionState_repr(PyObject* self) {
    return wrapped_text("RepetitionState", repetition_state_text(RepetitionState(self_value(self))));
}
PyObject* RepetitionState_compare(PyObject* self, PyObject* other, int op) {
    return compare_value(self, other, op, state.RepetitionState, self_value(self), false, 0, COMPARISON_ONLY);
}

PyMethodDef RepetitionState_methods[] = {
    ZK_NOARGS("to_usi", RepetitionState_to_usi, "to_usi($self)"),
    {},
};

PyType_Slot RepetitionState_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<RepetitionState_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint8_t>>)},
    {Py_tp_methods, RepetitionState_methods},
    {Py_tp_str, reinterpret_cast<void*>(RepetitionState_str)},
    {Py_tp_repr, reinterpret_cast<void*>(RepetitionState_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint8_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(RepetitionState_compare)},
    {},
};

}  // namespace

bool register_repetition_state(PyObject* module) {
    state.RepetitionState = make_type({"zelkor.RepetitionState", "RepetitionState()\n--\n\n", sizeof(Boxed<uint8_t>),
                                       RepetitionState_slots, tp_vectorcall<RepetitionState_new>});
    if (!state.RepetitionState) return false;
    static const char* const NAMES[] = {"NONE", "WIN", "LOSE", "DRAW", "SUPERIOR", "INFERIOR"};
    for (uint8_t r = 0; r < 6; ++r)
        if (!add_class_attr(state.RepetitionState, NAMES[r], new_repetition_state(r))) return false;
    return add_type(module, state.RepetitionState);
}

}  // namespace zelkor::py
