// Module entry: the registration table, in the order of __all__. A class
// file defines `bool register_<Name>(PyObject* module)`; adding a class is
// one line here. The private submodules (_pickle_state, _testing) come last
// and stay out of __all__.
#include "binding.h"

#define ZELKOR_REGISTRATION(X) \
    X(Color)                   \
    X(PieceType)               \
    X(Piece)                   \
    X(Square)                  \
    X(Bitboard)                \
    X(Hand)                    \
    X(MoveType)                \
    X(RepetitionState)         \
    X(Svg)                     \
    X(ValidationIssue)         \
    X(ValidationReport)        \
    X(PositionState)           \
    X(Board)                   \
    X(Move)                    \
    X(AperyMove)               \
    X(Move32)                  \
    X(AperyMove32)             \
    X(GameResult)              \
    X(GameResultInfo)          \
    X(TimeControl)             \
    X(MoveEngineInfo)          \
    X(MoveRecord)              \
    X(SpecialMoveRecord)       \
    X(GameRecordMetadata)      \
    X(GameRecord)              \
    X(BookKey)                 \
    X(BookMove)                \
    X(BookEntry)               \
    X(MemoryBook)              \
    X(StaticBook)              \
    X(BookBuilder)             \
    X(label_constants)         \
    X(book_functions)          \
    X(parse_usi_position)      \
    X(normalize_usi_position)  \
    X(to_move)                 \
    X(pack_functions)          \
    X(label_functions)         \
    X(dtype)                   \
    X(pickle_state)            \
    X(testing)

namespace zelkor::py {

#define ZELKOR_DECLARE(name) bool register_##name(PyObject* module);
ZELKOR_REGISTRATION(ZELKOR_DECLARE)
#undef ZELKOR_DECLARE

namespace {

using Register = bool (*)(PyObject*);

#define ZELKOR_ENTRY(name) register_##name,
constexpr Register REGISTRATION[] = {ZELKOR_REGISTRATION(ZELKOR_ENTRY)};
#undef ZELKOR_ENTRY

// The module supports one interpreter: its type objects and tables are
// process-wide. Multi-phase initialisation makes every interpreter come
// here, so a second one can be refused; within the first, every import
// gets the one module object.
PyObject* the_module = nullptr;
PyInterpreterState* the_interpreter = nullptr;

PyObject* create_module(PyObject* spec, PyModuleDef*) {
    PyInterpreterState* interp = PyInterpreterState_Get();
    if (the_module) {
        if (interp != the_interpreter) {
            PyErr_SetString(PyExc_ImportError, "zelkor supports only one interpreter per process");
            return nullptr;
        }
        return Py_NewRef(the_module);
    }
    Ref name(PyObject_GetAttrString(spec, "name"));
    if (!name) return nullptr;
    Ref module(PyModule_NewObject(name.get()));
    if (!module) return nullptr;
    for (Register r : REGISTRATION)
        if (!r(module.get())) return nullptr;
    the_module = Py_NewRef(module.get());
    the_interpreter = interp;
    return module.release();
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(create_module)},
#if PY_VERSION_HEX >= 0x030C0000
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
#endif
    {0, nullptr},
};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_zelkor", nullptr, 0, nullptr, module_slots,
                          nullptr, nullptr, nullptr};

}  // namespace

}  // namespace zelkor::py

PyMODINIT_FUNC PyInit__zelkor() { return PyModuleDef_Init(&zelkor::py::module_def); }
