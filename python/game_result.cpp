// GameResult: how a game ended.
#include <string>

#include "binding.h"
#include "records/game_result.h"

namespace zelkor::py {

namespace {

// Python callers reach a GameResult by number through GameResult_new, by name through from_str, or
// as a class attribute. The two lookups return an optional, and an empty one becomes a ValueError.
// The class attributes and the __members__ dict are both built from GAME_RESULTS, so an entry
// added there shows up in both. register_GameResult hands the tables, the RESULT comparison family
// and the attributes hook to add_class.
PyObject* GameResult_new(uint8_t v) {
    auto r = game_result_from_value(v);
    return r ? box(*r) : raise_value_error("invalid GameResult value");
}

PyObject* from_str(std::string_view name) {
    auto r = game_result_from_str(name);
    return r ? box(*r) : raise_value_error("invalid GameResult name: " + std::string(name));
}

// The predicate is a template argument, not a runtime one, so each table entry below gets a plain
// function of its own to wrap.
template <bool (*Predicate)(GameResult)>
bool is(GameResult r) { return Predicate(r); }

std::string_view name(GameResult r) { return game_result_name(r); }
uint8_t value(GameResult r) { return uint8_t(r); }
std::string repr(GameResult r) { return "GameResult." + std::string(game_result_name(r)); }

// A new dict each time, so that no caller can change the members for others.
PyObject* members() {
    Ref dict(PyDict_New());
    if (!dict) return nullptr;
    for (const auto& e : GAME_RESULTS) {
        // PyDict_SetItemString takes its own reference, so member may drop its one at the end of
        // each turn. The std::string copy supplies the terminating NUL that a string_view does not
        // promise.
        Ref member(box(e.result));
        std::string key(e.name);
        if (!member || PyDict_SetItemString(dict.get(), key.c_str(), member.get()) < 0) return nullptr;
    }
    return dict.release();
}

bool attributes(PyTypeObject* type) {
    // add_class_attr consumes the boxed value and returns false for a null one, so a failed box
    // stops the loop without a separate test.
    for (const auto& e : GAME_RESULTS)
        if (!add_class_attr(type, std::string(e.name).c_str(), box(e.result))) return false;
    return add_fresh_class_attr(type, "__members__", members);
}

using Methods = ClassMethods<GameResult>;

PyMethodDef GameResult_methods[] = {
    Methods::classmethod<"from_str($cls, name)", from_str>(),
    Methods::method<"is_black_win($self)", is<is_black_win>>(),
    Methods::method<"is_white_win($self)", is<is_white_win>>(),
    Methods::method<"is_win($self)", is<is_win>>(),
    Methods::method<"is_draw($self)", is<is_draw>>(),
    Methods::method<"is_win_by_declaration($self)", is<is_win_by_declaration>>(),
    {},
};

PyGetSetDef GameResult_getset[] = {
    Methods::getter<"value", value>(),
    Methods::getter<"name", name>(),
    {},
};

PyType_Slot GameResult_slots[] = {
    slot<Py_tp_str, name>(),
    slot<Py_tp_repr, repr>(),
    {},
};

// An int operand may be any unsigned 32-bit number, so 256 and above simply differ.
constexpr Family RESULT = value_family(32, false, OrderMessage::CLASS_ONLY);

}  // namespace

bool register_GameResult(PyObject* module) {
    return add_class<GameResult, RESULT>(module, {.name = "GameResult",
                                                 .constructor = Methods::constructor<"GameResult(value)", GameResult_new>(),
                                                 .methods = GameResult_methods,
                                                 .getset = GameResult_getset,
                                                 .slots = GameResult_slots,
                                                 .attributes = attributes});
}

}  // namespace zelkor::py
