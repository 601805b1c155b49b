#pragma once
// How a core value becomes a Python object: one object layout, one type
// object per wrapped core type, one borrow mechanism, and the slots a class
// gets from its comparison family.
//
// A class file wraps a core type T: it writes its methods as plain functions
// over T (see methods.h), lists them in tables and hands a ClassDef to
// add_class<T>. Everywhere else `box(value)` makes the object and
// `Arg<T>` reads it back from an argument.

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "ref.h"

namespace zelkor {
class Position;
}

namespace zelkor::py {

// ---------------------------------------------------------------------------
// Threads. A thread's token is drawn once from a counter that never repeats,
// so a thread started later can never pass for one that has ended (thread
// identifiers are reused).

// Zero-initialised, so that reading it needs no initialisation guard; zero
// until the thread draws its token.
inline uint64_t& thread_token_slot() {
    thread_local uint64_t token = 0;
    return token;
}

inline uint64_t current_thread_token() {
    static std::atomic<uint64_t> next{1};
    uint64_t& token = thread_token_slot();
    if (token == 0) [[unlikely]]
        token = next.fetch_add(1, std::memory_order_relaxed);
    return token;
}

// ---------------------------------------------------------------------------
// Storage: how an object holds its core value. Inline by default; a Board
// holds its position out of line (it is large and may outlive the object
// when released on a foreign thread) and is bound to its creating thread.

template <class T>
struct Storage {
    static constexpr bool THREAD_BOUND = false;
    T value;

    template <class... A>
    explicit Storage(A&&... a) : value(std::forward<A>(a)...) {}
    T& get() { return value; }
    bool on_owner_thread() const { return true; }
};

template <>
struct Storage<Position> {
    static constexpr bool THREAD_BOUND = true;
    Position* pos;
    uint64_t owner;

    explicit Storage(Position&& p);
    explicit Storage(const Position& p);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    Position& get() { return *pos; }
    // An owner token is never zero, so a thread that has drawn none yet
    // fails the first test and draws one for the second.
    bool on_owner_thread() const {
        return owner == thread_token_slot() || (thread_token_slot() == 0 && owner == current_thread_token());
    }
    // A position is only ever touched on its own thread: released elsewhere,
    // it is left behind rather than destroyed.
    void abandon() { pos = nullptr; }
};

// Reports through the unraisable hook that a thread-bound object was released
// on another thread, keeping any exception in flight as it was.
void report_foreign_release(PyTypeObject* type);

// Every object: the header, a borrow flag (0 free, n > 0 shared, -1
// exclusive) and the stored value. Objects hold no Python references, so
// they need no GC support.
template <class T>
struct Object {
    PyObject_HEAD
    int32_t borrow;
    Storage<T> stored;
};

template <class T>
Object<T>* object_of(PyObject* o) { return reinterpret_cast<Object<T>*>(o); }

template <class T>
T& value_of(PyObject* o) { return object_of<T>(o)->stored.get(); }

// The Python class of core type T, created at registration.
template <class T>
inline PyTypeObject* type_object = nullptr;

template <class T>
bool is_instance(PyObject* o) { return PyObject_TypeCheck(o, type_object<T>); }

// Released objects of a class whose storage needs no destruction wait here
// for the next object of the class instead of going back to the allocator:
// results such as the Move32 a push returns are made and dropped by the
// million. All users hold the interpreter lock.
template <class T>
struct Recycled {
    static constexpr bool APPLIES = std::is_trivially_destructible_v<Storage<T>>;
    static constexpr int CAPACITY = 32;
    static inline void* blocks[CAPACITY];
    static inline int count = 0;
};

// A new object of the value's class holding a copy of it (or moving it in).
template <class V>
PyObject* box(V&& value) {
    using U = std::remove_cvref_t<V>;
    PyTypeObject* type = type_object<U>;
    void* block;
    if (Recycled<U>::APPLIES && Recycled<U>::count > 0) block = Recycled<U>::blocks[--Recycled<U>::count];
    else block = PyObject_Malloc(sizeof(Object<U>));
    auto* o = static_cast<Object<U>*>(block);
    if (!o) return PyErr_NoMemory();
    PyObject_Init(reinterpret_cast<PyObject*>(o), type);
    o->borrow = 0;
    new (&o->stored) Storage<U>(std::forward<V>(value));
    return reinterpret_cast<PyObject*>(o);
}

// One shared object per value of a small immutable value class (Move: no
// method changes one), made on first use and kept for the process, for
// results that hand out many values at once (move lists).
template <class T, size_t Count>
PyObject* shared_value(T value) {
    static PyObject* objects[Count] = {};
    PyObject*& slot = objects[size_t(value)];
    if (!slot && !(slot = box(value))) return nullptr;
    return Py_NewRef(slot);
}

// ---------------------------------------------------------------------------
// Borrowing: "Already borrowed" when a modification meets any other use,
// "Already mutably borrowed" when a use meets a running modification. A
// thread-bound object refuses every use from another thread first.

constexpr const char* FOREIGN_THREAD = "Board is bound to the thread that created it";

template <class T>
bool may_use(PyObject* o, bool exclusive) {
    Object<T>* obj = object_of<T>(o);
    if constexpr (Storage<T>::THREAD_BOUND) {
        if (!obj->stored.on_owner_thread()) {
            PyErr_SetString(PyExc_RuntimeError, FOREIGN_THREAD);
            return false;
        }
    }
    if (exclusive ? obj->borrow != 0 : obj->borrow < 0) {
        PyErr_SetString(PyExc_RuntimeError, exclusive ? "Already borrowed" : "Already mutably borrowed");
        return false;
    }
    return true;
}

template <class T, bool Exclusive>
class Borrow {
public:
    explicit Borrow(PyObject* o) : o_(object_of<T>(o)) {
        if (!may_use<T>(o, Exclusive)) {
            o_ = nullptr;
            return;
        }
        o_->borrow += Exclusive ? -1 : 1;
    }
    ~Borrow() {
        if (o_) o_->borrow -= Exclusive ? -1 : 1;
    }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    explicit operator bool() const { return o_ != nullptr; }
    T& get() const { return o_->stored.get(); }

private:
    Object<T>* o_;
};

// ---------------------------------------------------------------------------
// Comparison families: what ==, hash() and int() mean for a class.

enum class Comparison : uint8_t {
    IDENTITY,  // the interpreter's defaults
    VALUE,     // by stored number, against the same class or an int of a width
    CONTENTS,  // by whole content; another type is simply unequal; unhashable
};

// What an ordering operator (<, <=, >, >=) raises.
enum class OrderMessage : uint8_t {
    COMPARISON_ONLY,  // "comparison only supports == and !="
    CLASS_ONLY,       // "{Class} only supports == and !="
};

struct Family {
    Comparison kind = Comparison::IDENTITY;
    int int_bits = 0;  // VALUE: width of an int operand; 0 admits none
    bool int_signed = false;
    bool has_int = false;  // int(x) gives the stored number
    OrderMessage order = OrderMessage::CLASS_ONLY;
};

constexpr Family value_family(int int_bits, bool int_signed, OrderMessage order, bool has_int = true) {
    return {Comparison::VALUE, int_bits, int_signed, has_int, order};
}
constexpr Family contents_family() { return {Comparison::CONTENTS}; }

// The number a value class stands for.
template <class T>
uint64_t number_of(const T& v) {
    if constexpr (std::is_enum_v<T>) return uint64_t(std::underlying_type_t<T>(v));
    else if constexpr (std::is_integral_v<T>) return uint64_t(v);
    else return uint64_t(v.value);
}

// Hash of a small value: -1 is reserved for errors.
inline Py_hash_t small_hash(int64_t v) { return v == -1 ? -2 : Py_hash_t(v); }

// The class name without module: "Color".
const char* type_name(PyTypeObject* type);

PyObject* compare_values(PyObject* self, PyObject* other, int op, PyTypeObject* type, uint64_t self_value,
                         const uint64_t* other_same_class, const Family& family);
PyObject* compare_contents(bool same_type, bool equal, int op, PyTypeObject* type);

template <class T, Family F>
PyObject* richcompare_slot(PyObject* self, PyObject* other, int op) {
    if constexpr (F.kind == Comparison::VALUE) {
        uint64_t other_value = 0;
        bool same = is_instance<T>(other);
        if (same) other_value = number_of(value_of<T>(other));
        return compare_values(self, other, op, type_object<T>, number_of(value_of<T>(self)),
                              same ? &other_value : nullptr, F);
    } else {
        bool same = is_instance<T>(other);
        return compare_contents(same, same && value_of<T>(self) == value_of<T>(other), op, type_object<T>);
    }
}

template <class T>
Py_hash_t hash_slot(PyObject* self) { return small_hash(int64_t(number_of(value_of<T>(self)))); }

template <class T>
PyObject* int_slot(PyObject* self) { return PyLong_FromUnsignedLongLong(number_of(value_of<T>(self))); }

template <class T>
void dealloc_slot(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    Storage<T>& stored = object_of<T>(self)->stored;
    if constexpr (Storage<T>::THREAD_BOUND) {
        if (!stored.on_owner_thread()) {
            report_foreign_release(type);
            stored.abandon();
        }
    }
    std::destroy_at(&stored);
    if (Recycled<T>::APPLIES && Recycled<T>::count < Recycled<T>::CAPACITY)
        Recycled<T>::blocks[Recycled<T>::count++] = self;
    else
        PyObject_Free(self);
    Py_DECREF(type);
}

// ---------------------------------------------------------------------------
// Class definitions.

struct Constructor {
    const char* doc = nullptr;  // the text signature block; nullptr: no constructor
    newfunc tp_new = nullptr;
    vectorcallfunc vectorcall = nullptr;
};

struct ClassDef {
    const char* name;  // bare: "Color"
    Constructor constructor{};
    PyMethodDef* methods = nullptr;
    PyGetSetDef* getset = nullptr;
    const PyType_Slot* slots = nullptr;  // str, repr, len, ...; ends with {0, nullptr}
    bool (*attributes)(PyTypeObject*) = nullptr;  // class-level constants
};

// Creates the type from its definition and the family's slots.
PyTypeObject* create_type(const ClassDef& def, Py_ssize_t basicsize, destructor dealloc, const PyType_Slot* family_slots);

// Adds a class, function, constant or submodule to the module and its __all__.
bool add_to_module(PyObject* module, const char* name, PyObject* object /* stolen */);

template <class T, Family F = Family{}>
bool add_class(PyObject* module, const ClassDef& def) {
    PyType_Slot family_slots[5];
    int n = 0;
    if constexpr (F.kind == Comparison::VALUE) {
        family_slots[n++] = {Py_tp_richcompare, reinterpret_cast<void*>(richcompare_slot<T, F>)};
        family_slots[n++] = {Py_tp_hash, reinterpret_cast<void*>(hash_slot<T>)};
        if constexpr (F.has_int) family_slots[n++] = {Py_nb_int, reinterpret_cast<void*>(int_slot<T>)};
    } else if constexpr (F.kind == Comparison::CONTENTS) {
        family_slots[n++] = {Py_tp_richcompare, reinterpret_cast<void*>(richcompare_slot<T, F>)};
        family_slots[n++] = {Py_tp_hash, reinterpret_cast<void*>(PyObject_HashNotImplemented)};
    }
    family_slots[n] = {0, nullptr};
    PyTypeObject* type = create_type(def, sizeof(Object<T>), dealloc_slot<T>, family_slots);
    if (!type) return false;
    type_object<T> = type;
    if (def.attributes && !def.attributes(type)) return false;
    return add_to_module(module, def.name, Py_NewRef(reinterpret_cast<PyObject*>(type)));
}

// Adds a class attribute to a freshly made type; steals `value`.
bool add_class_attr(PyTypeObject* type, const char* name, PyObject* value);

// A class attribute that hands out a new object on every access, for
// constants of classes whose objects can be changed (Hand.ZERO) and for
// containers (GameResult.__members__): no caller can change them for others.
bool add_fresh_class_attr(PyTypeObject* type, const char* name, PyObject* (*make)());

}  // namespace zelkor::py
