#pragma once
// The Board object and the checks every Board method runs first; shared by
// the files that define Board methods.
#include "board/position/position.h"
#include "binding.h"

namespace zelkor::py {

struct BoardObject {
    PyObject_HEAD
    int32_t borrow;
    unsigned long thread;
    Position* pos;
};

inline BoardObject* as_board(PyObject* o) { return reinterpret_cast<BoardObject*>(o); }

// The first 127 moves apply without growing the state stack.
constexpr size_t RESERVED_PLIES = 127;

inline bool check_thread(BoardObject* b) {
    if (b->thread == PyThread_get_thread_ident()) return true;
    PyErr_SetString(PyExc_RuntimeError, "Board is bound to the thread that created it");
    return false;
}

// Thread and borrow checks of one call; Mut for calls that change the board.
template <bool Mut>
inline bool may_access(BoardObject* b) {
    if (!check_thread(b)) return false;
    if (Mut ? b->borrow != 0 : b->borrow < 0) {
        PyErr_SetString(PyExc_RuntimeError, Mut ? "Already borrowed" : "Already mutably borrowed");
        return false;
    }
    return true;
}

// The checks, and the borrow held for the length of the call.
template <bool Mut>
class Access {
public:
    explicit Access(PyObject* self) : b_(as_board(self)) {
        if (!may_access<Mut>(b_)) return;
        b_->borrow += Mut ? -1 : 1;
        ok_ = true;
    }
    ~Access() {
        if (ok_) b_->borrow -= Mut ? -1 : 1;
    }
    explicit operator bool() const { return ok_; }
    Position& pos() const { return *b_->pos; }
private:
    BoardObject* b_;
    bool ok_ = false;
};
using Read = Access<false>;
using Write = Access<true>;

// Methods defined outside board.cpp, listed in its method table.
PyObject* Board_to_hcp(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* Board_set_hcp(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* Board_to_packed_sfen(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* Board_set_packed_sfen(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* Board_to_hcpe(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* Board_to_psv(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace zelkor::py
