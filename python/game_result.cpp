// GameResult and the result argument shared by every method that takes one.
#include <string>

#include "objects.h"
#include "records/game_result.h"

namespace zelkor::py {

PyObject* new_game_result(uint8_t r) { return box<uint8_t>(state.GameResult, r); }

std::optional<uint8_t> parse_result_arg(PyObject* o) {
    if (PyObject_TypeCheck(o, state.GameResult)) return unbox<uint8_t>(o);
    if (PyLong_Check(o)) {
        int overflow;
        long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (v == -1 && PyErr_Occurred()) return std::nullopt;
        if (!overflow && v >= 0 && v <= 0xFF) {
            if (auto r = game_result_from_value(uint32_t(v))) return uint8_t(*r);
            value_error("invalid GameResult value");
            return std::nullopt;
        }
    } else if (PyUnicode_Check(o)) {
        Py_ssize_t len;
        const char* s = PyUnicode_AsUTF8AndSize(o, &len);
        if (!s) return std::nullopt;
        std::string_view name(s, size_t(len));
        if (auto r = game_result_from_str(name)) return uint8_t(*r);
        value_error("invalid GameResult name: " + std::string(name));
        return std::nullopt;
    }
    type_error("result must be GameResult, int, or str");
    return std::nullopt;
}

namespace {

GameResult self_value(PyObject* self) { return GameResult(unbox<uint8_t>(self)); }

PyObject* GameResult_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"GameResult.__new__", {"value"}, 1};
    uint8_t v = 0;
    if (!parse(sig, args, nargs, kwnames, int_arg(v))) return nullptr;
    if (!game_result_from_value(v)) return value_error("invalid GameResult value");
    return new_game_result(v);
}

PyObject* GameResult_from_str(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"GameResult.from_str", {"name"}, 1};
    std::string_view name;
    if (!parse(sig, args, nargs, kwnames, str_arg(name))) return nullptr;
    auto r = game_result_from_str(name);
    return r ? new_game_result(uint8_t(*r)) : value_error("invalid GameResult name: " + std::string(name));
}

template <bool (*Predicate)(GameResult)>
PyObject* GameResult_is(PyObject* self, PyObject*) { return boolean(Predicate(self_value(self))); }

PyObject* GameResult_name(PyObject* self, void*) { return text(game_result_name(self_value(self))); }
PyObject* GameResult_str(PyObject* self) { return text(game_result_name(self_value(self))); }
PyObject* GameResult_repr(PyObject* self) {
    return text("GameResult." + std::string(game_result_name(self_value(self))));
}

// Another GameResult compares by value; an int may be any unsigned 32-bit
// number, so 256 and above simply differ.
PyObject* GameResult_compare(PyObject* self, PyObject* other, int op) {
    int bits = PyObject_TypeCheck(other, state.GameResult) ? 8 : 32;
    return compare_value(self, other, op, state.GameResult, unbox<uint8_t>(self), false, bits, CLASS_ONLY);
}

PyMethodDef GameResult_methods[] = {
    ZK_CLASSMETHOD("from_str", GameResult_from_str, "from_str($cls, name)"),
    ZK_NOARGS("is_black_win", GameResult_is<is_black_win>, "is_black_win($self)"),
    ZK_NOARGS("is_white_win", GameResult_is<is_white_win>, "is_white_win($self)"),
    ZK_NOARGS("is_win", GameResult_is<is_win>, "is_win($self)"),
    ZK_NOARGS("is_draw", GameResult_is<is_draw>, "is_draw($self)"),
    ZK_NOARGS("is_win_by_declaration", GameResult_is<is_win_by_declaration>, "is_win_by_declaration($self)"),
    {},
};

PyGetSetDef GameResult_getset[] = {
    {"value", value_getter<uint8_t>, nullptr, nullptr, nullptr},
    {"name", GameResult_name, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot GameResult_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<GameResult_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint8_t>>)},
    {Py_tp_methods, GameResult_methods},
    {Py_tp_getset, GameResult_getset},
    {Py_tp_str, reinterpret_cast<void*>(GameResult_str)},
    {Py_tp_repr, reinterpret_cast<void*>(GameResult_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint8_t>)},
    {Py_nb_int, reinterpret_cast<void*>(int_slot<uint8_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(GameResult_compare)},
    {},
};

}  // namespace

bool register_game_result(PyObject* module) {
    state.GameResult = make_type({"zelkor.GameResult", "GameResult(value)\n--\n\n", sizeof(Boxed<uint8_t>),
                                  GameResult_slots, tp_vectorcall<GameResult_new>});
    if (!state.GameResult) return false;
    Ref members(PyDict_New());
    if (!members) return false;
    for (const auto& e : GAME_RESULTS) {
        std::string name(e.name);
        Ref member(new_game_result(uint8_t(e.result)));
        if (!member || PyDict_SetItemString(members.get(), name.c_str(), member.get()) < 0 ||
            !add_class_attr(state.GameResult, name.c_str(), member.release()))
            return false;
    }
    if (!add_class_attr(state.GameResult, "__members__", members.release())) return false;
    return add_type(module, state.GameResult);
}

}  // namespace zelkor::py
