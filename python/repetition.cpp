// RepetitionState: the repetition verdict of a position.
#include <string>

#include "binding.h"
#include "board/state_info.h"

namespace zelkor::py {

namespace {

// Takes no argument, so a call from Python can only give NONE; the other verdicts are reached as
// class attributes.
RepetitionState RepetitionState_new() { return RepetitionState::NONE; }
// Serves both to_usi() and str(), which therefore cannot differ; repr() wraps the same text.
std::string_view usi(RepetitionState r) { return repetition_state_text(r); }
std::string repr(RepetitionState r) { return "RepetitionState(" + std::string(repetition_state_text(r)) + ")"; }

using Methods = ClassMethods<RepetitionState>;

PyMethodDef RepetitionState_methods[] = {
    Methods::method<"to_usi($self)", usi>(),
    {},
};

PyType_Slot RepetitionState_slots[] = {
    slot<Py_tp_str, usi>(),
    slot<Py_tp_repr, repr>(),
    {},
};

bool attributes(PyTypeObject* type) {
    // The position of a name is the numeric value of its state: index 3 makes DRAW from
    // RepetitionState(3). A change to the enum's order or size must be repeated here and in the
    // loop's bound.
    static const char* const NAMES[] = {"NONE", "WIN", "LOSE", "DRAW", "SUPERIOR", "INFERIOR"};
    for (uint8_t r = 0; r < 6; ++r)
        if (!add_class_attr(type, NAMES[r], box(RepetitionState(r)))) return false;
    return true;
}

constexpr Family SAME_CLASS_ONLY = value_family(0, false, OrderMessage::COMPARISON_ONLY, false);

}  // namespace

bool register_RepetitionState(PyObject* module) {
    return add_class<RepetitionState, SAME_CLASS_ONLY>(
        module, {.name = "RepetitionState",
                 .constructor = Methods::constructor<"RepetitionState()", RepetitionState_new>(),
                 .methods = RepetitionState_methods,
                 .slots = RepetitionState_slots,
                 .attributes = attributes});
}

}  // namespace zelkor::py
