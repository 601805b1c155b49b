// TimeControl: base time, byoyomi and increment, in seconds.
#include <string>

#include "binding.h"
#include "records/time_control.h"

namespace zelkor::py {

namespace {

// Exposes a time control to Python as three unsigned counts of seconds, with a spec string as its
// other form. Specs go through TimeControl::from_spec, whose empty result becomes a value error; a
// parsed value is either boxed as a Python object or printed straight back as a spec. The tables
// further down bind these functions, and register_TimeControl hands them to add_class.
TimeControl TimeControl_new(uint32_t base, uint32_t byoyomi, uint32_t increment) { return {base, byoyomi, increment}; }

PyObject* from_spec(std::string_view spec) {
    auto tc = TimeControl::from_spec(spec);
    return tc ? box(*tc) : raise_value_error("invalid time control spec");
}

// Parses and prints in one step, so the caller gets the spelling to_spec gives and no Python
// TimeControl is made on the way.
PyObject* normalize_spec(std::string_view spec) {
    auto tc = TimeControl::from_spec(spec);
    return tc ? text(tc->to_spec()) : raise_value_error("invalid time control spec");
}

std::string to_spec(const TimeControl& tc) { return tc.to_spec(); }
uint32_t base_seconds(const TimeControl& tc) { return tc.base_seconds; }
uint32_t byoyomi_seconds(const TimeControl& tc) { return tc.byoyomi_seconds; }
uint32_t increment_seconds(const TimeControl& tc) { return tc.increment_seconds; }

// The names are those of the constructor's parameters: 600, 30 and 0 give
// "TimeControl(base_seconds=600, byoyomi_seconds=30, increment_seconds=0)".
std::string repr(const TimeControl& tc) {
    return "TimeControl(base_seconds=" + std::to_string(tc.base_seconds) +
           ", byoyomi_seconds=" + std::to_string(tc.byoyomi_seconds) +
           ", increment_seconds=" + std::to_string(tc.increment_seconds) + ")";
}

using Methods = ClassMethods<TimeControl>;

PyMethodDef TimeControl_methods[] = {
    Methods::method<"to_spec($self)", to_spec>(),
    Methods::classmethod<"from_spec($cls, spec)", from_spec>(),
    Methods::classmethod<"normalize_spec($cls, spec)", normalize_spec>(),
    {},
};

PyGetSetDef TimeControl_getset[] = {
    Methods::getter<"base_seconds", base_seconds>(),
    Methods::getter<"byoyomi_seconds", byoyomi_seconds>(),
    Methods::getter<"increment_seconds", increment_seconds>(),
    {},
};

PyType_Slot TimeControl_slots[] = {
    slot<Py_tp_repr, repr>(),
    {},
};

}  // namespace

bool register_TimeControl(PyObject* module) {
    return add_class<TimeControl>(
        module, {.name = "TimeControl",
                 .constructor = Methods::constructor<"TimeControl(base_seconds, byoyomi_seconds, increment_seconds)",
                                                     TimeControl_new>(),
                 .methods = TimeControl_methods,
                 .getset = TimeControl_getset,
                 .slots = TimeControl_slots});
}

}  // namespace zelkor::py
