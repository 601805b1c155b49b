// Module entry: the registration table, in the order of __all__.
#include "objects.h"

namespace zelkor::py {
namespace {

using Register = bool (*)(PyObject*);

constexpr Register REGISTRATION[] = {
    register_color,
    register_piece_type,
    register_piece,
    register_square,
    register_bitboard,
    register_hand,
    register_move_type,
    register_repetition_state,
    register_svg,
    register_validation_issue,
    register_validation_report,
    register_position_state,
    register_board,
    register_move,
    register_apery_move,
    register_move32,
    register_apery_move32,
    register_game_result,
    register_label_constants,
    register_parse_usi_position,
    register_normalize_usi_position,
    register_to_move,
    register_label_functions,
    register_dtype,
};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_zelkor", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};

// The module supports one interpreter: its type objects and tables are
// process-wide.
PyObject* the_module = nullptr;
PyInterpreterState* the_interpreter = nullptr;

}  // namespace

PyObject* init_module() {
    PyInterpreterState* interp = PyInterpreterState_Get();
    if (the_module) {
        if (interp != the_interpreter) {
            PyErr_SetString(PyExc_ImportError, "zelkor supports only one interpreter per process");
            return nullptr;
        }
        return Py_NewRef(the_module);
    }
    Ref module(PyModule_Create(&module_def));
    if (!module) return nullptr;
    for (Register r : REGISTRATION)
        if (!r(module.get())) return nullptr;
    the_module = Py_NewRef(module.get());
    the_interpreter = interp;
    return module.release();
}

}  // namespace zelkor::py

PyMODINIT_FUNC PyInit__zelkor() { return zelkor::py::init_module(); }
