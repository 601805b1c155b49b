#pragma once
// The shared conventions of every Python-facing class and function: argument
// binding with the interpreter's own messages, typed converters, boxing of
// core values, comparison families, borrow guards and error translation.
// Class files use only this layer; none converts an argument by hand.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zelkor::py {

// ---------------------------------------------------------------------------
// Owning reference.

class Ref {
public:
    Ref() = default;
    explicit Ref(PyObject* o) : o_(o) {}  // steals
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& r) noexcept : o_(r.o_) { r.o_ = nullptr; }
    Ref& operator=(Ref&& r) noexcept { std::swap(o_, r.o_); return *this; }
    ~Ref() { Py_XDECREF(o_); }
    PyObject* get() const { return o_; }
    PyObject* release() { PyObject* o = o_; o_ = nullptr; return o; }
    explicit operator bool() const { return o_ != nullptr; }
private:
    PyObject* o_ = nullptr;
};

// ---------------------------------------------------------------------------
// Module-wide state: the type objects, created once at registration.

struct State {
    PyTypeObject* Color = nullptr;
    PyTypeObject* PieceType = nullptr;
    PyTypeObject* Piece = nullptr;
    PyTypeObject* Square = nullptr;
    PyTypeObject* Bitboard = nullptr;
    PyTypeObject* Hand = nullptr;
    PyTypeObject* MoveType = nullptr;
    PyTypeObject* Move = nullptr;
    PyTypeObject* Move32 = nullptr;
    PyTypeObject* AperyMove = nullptr;
    PyTypeObject* AperyMove32 = nullptr;
    PyTypeObject* GameResult = nullptr;
    PyTypeObject* RepetitionState = nullptr;
    PyTypeObject* Svg = nullptr;
    PyTypeObject* ValidationIssue = nullptr;
    PyTypeObject* ValidationReport = nullptr;
    PyTypeObject* PositionState = nullptr;
    PyTypeObject* Board = nullptr;
};
extern State state;

// ---------------------------------------------------------------------------
// Objects that hold a core value inline. Value objects carry no Python
// references, so they need no GC support.

template <class T>
struct Boxed {
    PyObject_HEAD
    T value;
};

// Objects with mutating methods also carry a borrow flag: 0 free, n > 0
// shared, -1 exclusive.
template <class T>
struct BoxedMut {
    PyObject_HEAD
    int32_t borrow;
    T value;
};

template <class Obj>
PyObject* alloc_object(PyTypeObject* type) {
    auto* o = static_cast<Obj*>(PyObject_Malloc(sizeof(Obj)));
    if (!o) return PyErr_NoMemory();
    PyObject_Init(reinterpret_cast<PyObject*>(o), type);
    return reinterpret_cast<PyObject*>(o);
}

template <class T>
PyObject* box(PyTypeObject* type, T value) {
    PyObject* o = alloc_object<Boxed<T>>(type);
    if (o) reinterpret_cast<Boxed<T>*>(o)->value = value;
    return o;
}

template <class T>
PyObject* box_mut(PyTypeObject* type, T value) {
    PyObject* o = alloc_object<BoxedMut<T>>(type);
    if (o) {
        auto* b = reinterpret_cast<BoxedMut<T>*>(o);
        b->borrow = 0;
        new (&b->value) T(value);
    }
    return o;
}

template <class T>
T& unbox(PyObject* o) { return reinterpret_cast<Boxed<T>*>(o)->value; }
template <class T>
T& unbox_mut(PyObject* o) { return reinterpret_cast<BoxedMut<T>*>(o)->value; }

// Heap types hold a reference to their type object.
template <class Obj>
void dealloc_object(PyObject* o) {
    PyTypeObject* type = Py_TYPE(o);
    if constexpr (!std::is_trivially_destructible_v<decltype(Obj::value)>)
        std::destroy_at(&reinterpret_cast<Obj*>(o)->value);
    PyObject_Free(o);
    Py_DECREF(type);
}

// ---------------------------------------------------------------------------
// Borrow guards: "Already borrowed" when a modification meets any other use,
// "Already mutably borrowed" when a use meets a running modification.

class SharedBorrow {
public:
    explicit SharedBorrow(int32_t& flag) : flag_(flag) {
        if (flag_ < 0) {
            PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
            ok_ = false;
        } else {
            ++flag_;
        }
    }
    ~SharedBorrow() { if (ok_) --flag_; }
    explicit operator bool() const { return ok_; }
private:
    int32_t& flag_;
    bool ok_ = true;
};

class MutBorrow {
public:
    explicit MutBorrow(int32_t& flag) : flag_(flag) {
        if (flag_ != 0) {
            PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
            ok_ = false;
        } else {
            flag_ = -1;
        }
    }
    ~MutBorrow() { if (ok_) flag_ = 0; }
    explicit operator bool() const { return ok_; }
private:
    int32_t& flag_;
    bool ok_ = true;
};

template <class T>
int32_t& borrow_flag(PyObject* o) { return reinterpret_cast<BoxedMut<T>*>(o)->borrow; }

// ---------------------------------------------------------------------------
// Argument binding. A signature names the callable as it appears in messages
// ("Color.from_usi") and its parameters; parameters from `positional` on are
// keyword-only, those from `required` on are optional.

struct Signature {
    const char* name;
    std::initializer_list<const char*> params;
    int required;
    int positional = -1;  // -1: all positional-or-keyword

    int count() const { return int(params.size()); }
    int positional_count() const { return positional < 0 ? count() : positional; }
    const char* param(int i) const { return params.begin()[i]; }
};

// Fills `slots` (one per parameter) with borrowed references, nullptr for
// optional parameters not given. Raises the interpreter's TypeErrors.
bool bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** slots);

// "argument '{name}': {message}" wrapping of a TypeError raised by a conversion.
void wrap_argument_type_error(const char* name);
void raise_cast_error(const char* name, PyObject* given, const char* expected);
// The class name without its module: "Color".
const char* type_name(PyTypeObject* type);

// Converters: each reads one bound argument into a core value. A nullptr
// slot means "not given" and leaves the default.

template <class T>
struct ValueArg {  // an instance of the value class `type`
    PyTypeObject* const* type;
    T& out;
};
template <class T>
ValueArg<T> value_arg(PyTypeObject* const& type, T& out) { return {&type, out}; }

template <class T>
struct MutValueArg {  // an instance of a mutable value class, read by copy
    PyTypeObject* const* type;
    T& out;
};
template <class T>
MutValueArg<T> mut_value_arg(PyTypeObject* const& type, T& out) { return {&type, out}; }

template <class T>
struct ObjectArg {  // an instance of a class, kept as the object
    PyTypeObject* const* type;
    PyObject*& out;
};
inline ObjectArg<void> object_arg(PyTypeObject* const& type, PyObject*& out) { return {&type, out}; }

template <class T>
struct IntArg {  // a plain integer of the width of T
    T& out;
};
template <class T>
IntArg<T> int_arg(T& out) { return {out}; }

struct OptionalIntTag {};
template <class T>
struct OptionalIntArg {  // None or an integer of the width of T
    std::optional<T>& out;
};
template <class T>
OptionalIntArg<T> optional_int_arg(std::optional<T>& out) { return {out}; }

struct StrArg {
    std::string_view& out;
    PyObject** obj = nullptr;  // the str object itself, when the caller needs it
};
struct OptionalStrArg {  // None or str
    std::optional<std::string_view>& out;
};
struct BoolArg {
    bool& out;
};
struct FloatArg {  // a float or anything with __float__ / __index__
    double& out;
};
struct AnyArg {
    PyObject*& out;
};
struct MoveArg {  // a move in any form, read by parse_move_arg
    uint16_t& out;
};

inline StrArg str_arg(std::string_view& out) { return {out}; }
inline StrArg str_arg(std::string_view& out, PyObject*& obj) { return {out, &obj}; }
inline OptionalStrArg optional_str_arg(std::optional<std::string_view>& out) { return {out}; }
inline BoolArg bool_arg(bool& out) { return {out}; }
inline FloatArg float_arg(double& out) { return {out}; }
inline AnyArg any_arg(PyObject*& out) { return {out}; }
inline MoveArg move_arg(uint16_t& out) { return {out}; }

bool convert_str(PyObject* o, const char* name, std::string_view& out);
bool convert_int_generic(PyObject* o, const char* name, bool is_signed, int bits, uint64_t& bits_out);

template <class T>
bool convert(ValueArg<T>& a, PyObject* o, const char* name) {
    if (!o) return true;
    if (!PyObject_TypeCheck(o, *a.type)) {
        raise_cast_error(name, o, type_name(*a.type));
        return false;
    }
    a.out = unbox<T>(o);
    return true;
}

template <class T>
bool convert(MutValueArg<T>& a, PyObject* o, const char* name) {
    if (!o) return true;
    if (!PyObject_TypeCheck(o, *a.type)) {
        raise_cast_error(name, o, type_name(*a.type));
        return false;
    }
    a.out = unbox_mut<T>(o);
    return true;
}

template <class T>
bool convert(ObjectArg<T>& a, PyObject* o, const char* name) {
    if (!o) return true;
    if (!PyObject_TypeCheck(o, *a.type)) {
        raise_cast_error(name, o, type_name(*a.type));
        return false;
    }
    a.out = o;
    return true;
}

template <class T>
bool convert(IntArg<T>& a, PyObject* o, const char* name) {
    if (!o) return true;
    uint64_t v;
    if (!convert_int_generic(o, name, std::is_signed_v<T>, int(sizeof(T) * 8), v)) return false;
    a.out = T(v);
    return true;
}

template <class T>
bool convert(OptionalIntArg<T>& a, PyObject* o, const char* name) {
    if (!o || o == Py_None) return true;
    uint64_t v;
    if (!convert_int_generic(o, name, std::is_signed_v<T>, int(sizeof(T) * 8), v)) return false;
    a.out = T(v);
    return true;
}

inline bool convert(StrArg& a, PyObject* o, const char* name) {
    if (!o) return true;
    if (a.obj) *a.obj = o;
    return convert_str(o, name, a.out);
}
inline bool convert(OptionalStrArg& a, PyObject* o, const char* name) {
    if (!o || o == Py_None) return true;
    std::string_view s;
    if (!convert_str(o, name, s)) return false;
    a.out = s;
    return true;
}
bool convert(BoolArg& a, PyObject* o, const char* name);
bool convert(FloatArg& a, PyObject* o, const char* name);
bool convert(MoveArg& a, PyObject* o, const char* name);
inline bool convert(AnyArg& a, PyObject* o, const char*) {
    if (o) a.out = o;
    return true;
}

template <class... Args, size_t... I>
bool convert_all(const Signature& sig, PyObject* const* slots, std::index_sequence<I...>, Args&... outs) {
    return (convert(outs, slots[I], sig.param(int(I))) && ...);
}

template <class... Args>
bool parse(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, Args&&... outs) {
    PyObject* slots[sizeof...(Args)];
    if (!bind_arguments(sig, args, nargs, kwnames, slots)) return false;
    return convert_all(sig, slots, std::index_sequence_for<Args...>{}, outs...);
}

inline bool parse(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return bind_arguments(sig, args, nargs, kwnames, nullptr);
}

// The unsigned-16 rule for loosely typed integer arguments: nullopt with no
// error set when `o` is no int; nullopt with ValueError when it is one that
// does not fit.
std::optional<uint16_t> extract_u16_int_arg(PyObject* o, const char* name);

// A move in any form: Move, Move32 (low half), int (unsigned-16 rule) or USI text.
std::optional<uint16_t> parse_move_arg(PyObject* o);

// Square arguments that must name a board square: NONE and the codes a
// seven-bit move field can carry (82..127) raise "square must be on board".
bool check_board_square(uint8_t square);

// ---------------------------------------------------------------------------
// Results.

inline PyObject* none() { Py_RETURN_NONE; }
inline PyObject* boolean(bool b) { return Py_NewRef(b ? Py_True : Py_False); }
inline PyObject* integer(uint64_t v) { return PyLong_FromUnsignedLongLong(v); }
inline PyObject* integer_signed(int64_t v) { return PyLong_FromLongLong(v); }
inline PyObject* text(std::string_view s) { return PyUnicode_FromStringAndSize(s.data(), Py_ssize_t(s.size())); }
// A string in double quotes, with quotes, backslashes and control
// characters escaped.
std::string quoted(std::string_view s);
// "{prefix}({content})"
PyObject* wrapped_text(const char* prefix, std::string_view content);

inline PyObject* value_error(std::string_view message) {
    PyObject* m = text(message);
    if (m) {
        PyErr_SetObject(PyExc_ValueError, m);
        Py_DECREF(m);
    }
    return nullptr;
}
inline PyObject* type_error(const char* message) {
    PyErr_SetString(PyExc_TypeError, message);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Comparison families.

// Values that compare with their own class or with an int of a given width
// (bits 0: no int); ordering raises `order_message`, or "{Class} only
// supports == and !=" when it is nullptr.
PyObject* compare_value(PyObject* self, PyObject* other, int op, PyTypeObject* type, uint64_t self_value,
                        bool is_signed, int bits, const char* order_message);

// Whole-content comparison: another type compares unequal.
PyObject* compare_contents(bool same_type, bool equal, int op, const char* order_message);

// Hash of a small value: -1 is reserved for errors.
inline Py_hash_t small_hash(int64_t v) { return v == -1 ? -2 : Py_hash_t(v); }

// ---------------------------------------------------------------------------
// Type creation.

using NewFunc = PyObject* (*)(PyTypeObject*, PyObject* const*, Py_ssize_t, PyObject*);

// Calls a fast-call constructor from the classic tuple-and-dict form.
PyObject* call_fast_new(NewFunc f, PyTypeObject* type, PyObject* args, PyObject* kwargs);

template <NewFunc F>
PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return call_fast_new(F, type, args, kwargs);
}
template <NewFunc F>
PyObject* tp_vectorcall(PyObject* type, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    return F(reinterpret_cast<PyTypeObject*>(type), args, PyVectorcall_NARGS(nargsf), kwnames);
}

struct TypeDef {
    const char* name;  // "zelkor.Color": the prefix gives __module__, messages use the rest
    const char* doc;  // text signature only, or nullptr for classes without a constructor
    Py_ssize_t basicsize;
    PyType_Slot* slots;
    vectorcallfunc vectorcall = nullptr;
    unsigned flags = 0;
};

// Adds a class, function or submodule to the module and its __all__.
bool add_to_module(PyObject* module, const char* name, PyObject* object /* stolen */);
inline bool add_type(PyObject* module, PyTypeObject* type) {
    return add_to_module(module, type_name(type), Py_NewRef(reinterpret_cast<PyObject*>(type)));
}

// Creates the type, sets __module__, and the vectorcall constructor.
PyTypeObject* make_type(const TypeDef& def);
// Adds a class attribute to a freshly made type; steals `value`.
bool add_class_attr(PyTypeObject* type, const char* name, PyObject* value);

#define ZK_FAST(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(fn))
#define ZK_METHOD(name, fn, sig) {name, ZK_FAST(fn), METH_FASTCALL | METH_KEYWORDS, sig "\n--\n\n"}
#define ZK_CLASSMETHOD(name, fn, sig) {name, ZK_FAST(fn), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, sig "\n--\n\n"}
#define ZK_NOARGS(name, fn, sig) {name, reinterpret_cast<PyCFunction>(fn), METH_NOARGS, sig "\n--\n\n"}

// Slots shared by the single-value classes, whose value is an unsigned T.
template <class T>
Py_hash_t hash_slot(PyObject* self) { return small_hash(int64_t(unbox<T>(self))); }
template <class T>
PyObject* int_slot(PyObject* self) { return integer(unbox<T>(self)); }
template <class T>
PyObject* value_getter(PyObject* self, void*) { return integer(unbox<T>(self)); }

inline constexpr const char* COMPARISON_ONLY = "comparison only supports == and !=";
inline constexpr const char* CLASS_ONLY = nullptr;  // "{Class} only supports == and !="

template <class T, PyTypeObject* State::*Type, bool Signed, const char* const* Message>
PyObject* compare_slot(PyObject* self, PyObject* other, int op) {
    return compare_value(self, other, op, state.*Type, unbox<T>(self), Signed, int(sizeof(T) * 8), *Message);
}

// Setter that rejects deletion with the library's text.
bool reject_delete(PyObject* value);

}  // namespace zelkor::py
