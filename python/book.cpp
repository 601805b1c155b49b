// Opening books: keys, book moves and entries, the memory and static books,
// the builder, and the key functions.
#include <string>

#include "binding.h"
#include "book/book_key.h"
#include "book/book_text.h"
#include "book/builder.h"

namespace zelkor::py {

// Books store and compare the low half of a key alone.
template <>
uint64_t number_of<BookKey>(const BookKey& k) {
    // Feeds both richcompare_slot and hash_slot, so keys with equal low halves and different high
    // halves are equal in Python and hash alike. A change here moves equality and hash together,
    // as dicts and sets need.
    return k.low;
}

namespace {

constexpr std::string_view BOOK_ERROR = "book error: ";

// ---------------------------------------------------------------------------
// BookKey

uint64_t low(BookKey k) { return k.low; }
uint64_t high(BookKey k) { return k.high; }

// low + high * 2^64
PyObject* key_int(BookKey k) {
    // The low half is made first because it is the whole answer when high is zero. A failed
    // allocation leaves by the same return, handing back null with the exception already set.
    Ref low(PyLong_FromUnsignedLongLong(k.low));
    if (!low || k.high == 0) return low.release();
    // Either object may be null here, and the shift is tried only when both exist. With high 1 and
    // low 5 the shift gives 18446744073709551616 and the result is 18446744073709551621.
    Ref high(PyLong_FromUnsignedLongLong(k.high)), bits(PyLong_FromLong(64));
    Ref shifted(high && bits ? PyNumber_Lshift(high.get(), bits.get()) : nullptr);
    // The shifted number has its lowest 64 bits clear, so OR gives the same result as adding.
    return shifted ? PyNumber_Or(shifted.get(), low.get()) : nullptr;
}

std::string key_str(BookKey k) { return book_key_text(k); }
std::string key_repr(BookKey k) { return book_key_repr(k); }

using KeyMethods = ClassMethods<BookKey>;

// The empty last entry ends the table: the interpreter reads getset, method and slot tables up to
// it, so new entries go above it.
PyGetSetDef BookKey_getset[] = {
    KeyMethods::getter<"low", low>(),
    KeyMethods::getter<"high", high>(),
    {},
};

PyType_Slot BookKey_slots[] = {
    slot<Py_tp_str, key_str>(),
    slot<Py_tp_repr, key_repr>(),
    slot<Py_nb_int, key_int>(),
    {},
};

// ---------------------------------------------------------------------------
// BookMove

BookMove BookMove_new(Move mv, int16_t score, uint16_t depth) { return {mv, score, depth}; }

Move mv(const BookMove& m) { return m.mv; }
int16_t score(const BookMove& m) { return m.score; }
uint16_t depth(const BookMove& m) { return m.depth; }
std::string move_str(const BookMove& m) { return book_move_text(m); }
std::string move_repr(const BookMove& m) { return book_move_repr(m); }

using MoveMethods = ClassMethods<BookMove>;

PyGetSetDef BookMove_getset[] = {
    MoveMethods::getter<"mv", mv>(),
    MoveMethods::getter<"score", score>(),
    MoveMethods::getter<"depth", depth>(),
    {},
};

PyType_Slot BookMove_slots[] = {
    slot<Py_tp_str, move_str>(),
    slot<Py_tp_repr, move_repr>(),
    {},
};

// ---------------------------------------------------------------------------
// BookEntry

BookKey entry_key(const BookEntry& e) { return {e.key, 0}; }

// Each access builds a new list holding copies of the moves, so editing the list in Python leaves
// the entry as it was. Loops do better to read the attribute once.
PyObject* entry_moves(const BookEntry& e) {
    Ref list(PyList_New(Py_ssize_t(e.moves.size())));
    if (!list) return nullptr;
    for (size_t i = 0; i < e.moves.size(); ++i) {
        PyObject* m = box(e.moves[i]);
        // Leaving early drops the half-filled list. Its remaining slots are still null, which list
        // destruction accepts.
        if (!m) return nullptr;
        // The list takes over the reference to m, so m is not released here. The macro neither
        // checks bounds nor releases an old item, which suits only a new list with each slot
        // filled once.
        PyList_SET_ITEM(list.get(), Py_ssize_t(i), m);
    }
    return list.release();
}

size_t entry_len(const BookEntry& e) { return e.moves.size(); }
std::string entry_repr(const BookEntry& e) { return book_entry_repr(e.key, e.moves.size()); }

using EntryMethods = ClassMethods<BookEntry>;

// The key getter rebuilds a BookKey from the single number the entry keeps, with high set to zero.
// An entry looked up with low 5, high 7 reports low 5, high 0: still equal to the key asked for,
// but with a different int().
PyGetSetDef BookEntry_getset[] = {
    EntryMethods::getter<"key", entry_key>(),
    EntryMethods::getter<"moves", entry_moves>(),
    {},
};

// The length slot also decides truth in Python, as there is no bool slot: an entry without moves
// is false. Code that asks whether a lookup found something should compare with None instead of
// testing the entry.
PyType_Slot BookEntry_slots[] = {
    {Py_sq_length, reinterpret_cast<void*>(length_call<entry_len>)},
    slot<Py_tp_repr, entry_repr>(),
    {},
};

// ---------------------------------------------------------------------------
// MemoryBook

MemoryBook MemoryBook_new() { return MemoryBook(); }

// Drops the high half of the key, as do the lookups below, so keys that differ only there name the
// same entry.
PyObject* insert_move(MemoryBook& book, BookKey key, BookMove m) {
    if (auto e = book.insert_move(key.low, m)) return raise(*e, BOOK_ERROR);
    return none();
}

std::optional<BookEntry> memory_get(const MemoryBook& book, BookKey key) { return book.get(key.low); }
bool memory_contains(const MemoryBook& book, BookKey key) { return book.contains(key.low); }
size_t memory_len(const MemoryBook& book) { return book.size(); }
std::string memory_repr(const MemoryBook& book) { return memory_book_repr(book.size()); }

using MemoryMethods = ClassMethods<MemoryBook>;

PyMethodDef MemoryBook_methods[] = {
    MemoryMethods::method<"insert_move($self, key, book_move)", insert_move>(),
    MemoryMethods::method<"get($self, key)", memory_get>(),
    MemoryMethods::method<"contains($self, key)", memory_contains>(),
    {},
};

PyType_Slot MemoryBook_slots[] = {
    {Py_sq_length, reinterpret_cast<void*>(length_call<memory_len>)},
    slot<Py_tp_repr, memory_repr>(),
    {},
};

// ---------------------------------------------------------------------------
// StaticBook

PyObject* from_bytes(const ByteInput& data) {
    // The book is filled in a local and boxed only on success, so a failed load never reaches
    // Python as an object.
    StaticBook book;
    if (auto e = StaticBook::from_bytes(data.bytes(), book)) return raise(*e, BOOK_ERROR);
    // Moving lets box() construct the stored value from this one instead of copying the whole
    // book.
    return box(std::move(book));
}

// Reports no error, unlike the two loaders around it, so it returns a plain value and leaves the
// boxing to the method wrapper.
StaticBook from_memory_book(const Shared<MemoryBook>& book) { return StaticBook::from_memory_book(book.get()); }

PyObject* from_file(std::string_view path) {
    StaticBook book;
    // A string_view need not end in a null character, so the path is copied into a string of its
    // own.
    if (auto e = StaticBook::from_file(std::string(path), book)) return raise(*e, BOOK_ERROR);
    return box(std::move(book));
}

// The image is written straight into the new bytes object.
PyObject* to_bytes(const StaticBook& book) {
    // With a null source the new object's contents are uninitialised, so write_bytes has to fill
    // exactly byte_size() bytes: fewer would leave garbage in the result, more would run past its
    // end. Writing into a bytes object is allowed only while no other code has seen it.
    Ref bytes(PyBytes_FromStringAndSize(nullptr, Py_ssize_t(book.byte_size())));
    if (!bytes) return nullptr;
    book.write_bytes(reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(bytes.get())));
    return bytes.release();
}

PyObject* write_file(const StaticBook& book, std::string_view path) {
    if (auto e = book.write_file(std::string(path))) return raise(*e, BOOK_ERROR);
    return none();
}

std::optional<BookEntry> static_get(const StaticBook& book, BookKey key) { return book.get(key.low); }
bool static_contains(const StaticBook& book, BookKey key) { return book.contains(key.low); }
size_t static_len(const StaticBook& book) { return book.size(); }
std::string static_repr(const StaticBook& book) { return static_book_repr(book.size()); }

using StaticMethods = ClassMethods<StaticBook>;

PyMethodDef StaticBook_methods[] = {
    StaticMethods::classmethod<"from_bytes($cls, data)", from_bytes>(),
    StaticMethods::classmethod<"from_memory_book($cls, book)", from_memory_book>(),
    StaticMethods::classmethod<"from_file($cls, path)", from_file>(),
    StaticMethods::method<"to_bytes($self)", to_bytes>(),
    StaticMethods::method<"write_file($self, path)", write_file>(),
    StaticMethods::method<"get($self, key)", static_get>(),
    StaticMethods::method<"contains($self, key)", static_contains>(),
    {},
};

PyType_Slot StaticBook_slots[] = {
    {Py_sq_length, reinterpret_cast<void*>(length_call<static_len>)},
    slot<Py_tp_repr, static_repr>(),
    {},
};

// ---------------------------------------------------------------------------
// BookBuilder

BookBuilder BookBuilder_new() { return BookBuilder(); }

// Common end of insert and insert_for_position. The braces build a BookMove by position, so the
// order mv, score, depth must match the one in BookMove_new.
PyObject* insert_key(BookBuilder& b, uint64_t key, Move mv, int16_t score, uint16_t depth) {
    if (auto e = b.insert(key, {mv, score, depth})) return raise(*e, BOOK_ERROR);
    return none();
}

PyObject* insert(BookBuilder& b, BookKey key, Move mv, int16_t score, uint16_t depth) {
    return insert_key(b, key.low, mv, score, depth);
}

// Gives the same result as calling insert with the key from book_key_from_position(board).
PyObject* insert_for_position(BookBuilder& b, const BoardView& board, Move mv, int16_t score, uint16_t depth) {
    return insert_key(b, book_key_from_position(board.get()).low, mv, score, depth);
}

PyObject* extend_from_game_record(BookBuilder& b, const Shared<GameRecord>& record, int16_t default_score,
                                  uint16_t default_depth) {
    if (auto e = b.extend_from_game_record(record.get(), default_score, default_depth)) return raise(*e, BOOK_ERROR);
    return none();
}

MemoryBook into_memory(BookBuilder& b) { return b.into_memory(); }
StaticBook build_static(BookBuilder& b) { return b.build_static(); }
std::string builder_repr(const BookBuilder&) { return "BookBuilder()"; }

using BuilderMethods = ClassMethods<BookBuilder>;

// The C++ functions declare no default arguments; the zeros for default_score and default_depth
// stand only in the signature text.
PyMethodDef BookBuilder_methods[] = {
    BuilderMethods::method<"insert($self, key, mv, score, depth)", insert>(),
    BuilderMethods::method<"insert_for_position($self, board, mv, score, depth)", insert_for_position>(),
    BuilderMethods::method<"extend_from_game_record($self, record, default_score=0, default_depth=0)",
                           extend_from_game_record>(),
    BuilderMethods::method<"into_memory($self)", into_memory>(),
    BuilderMethods::method<"build_static($self)", build_static>(),
    {},
};

PyType_Slot BookBuilder_slots[] = {
    slot<Py_tp_repr, builder_repr>(),
    {},
};

// ---------------------------------------------------------------------------
// Functions

BookKey key_from_position(const BoardView& board) { return book_key_from_position(board.get()); }

// Returns an object rather than a BookKey because the call can fail, and a plain key has no way to
// signal that. key_from_position has no such case.
PyObject* key_after(const BoardView& board, Move mv) {
    BookKey key;
    if (auto e = book_key_after(board.get(), mv, key)) return raise(*e, BOOK_ERROR);
    return box(key);
}

// Does in one call what BookBuilder(), extend_from_game_record and into_memory do in three, and
// returns a MemoryBook, not a builder. On an error the local builder is dropped with whatever it
// held.
PyObject* builder_from_game_record(const Shared<GameRecord>& record, int16_t default_score, uint16_t default_depth) {
    BookBuilder builder;
    if (auto e = builder.extend_from_game_record(record.get(), default_score, default_depth))
        return raise(*e, BOOK_ERROR);
    return box(builder.into_memory());
}

PyMethodDef FUNCTIONS[] = {
    function<"book_key_from_position(board)", key_from_position>(),
    function<"book_key_after(board, mv)", key_after>(),
    function<"book_builder_from_game_record(record, default_score=0, default_depth=0)", builder_from_game_record>(),
};

}  // namespace

bool register_BookKey(PyObject* module) {
    // An int width of 0 admits no int operand in comparisons. The last false keeps add_class from
    // adding int_slot, which would return number_of, the low half alone; int() comes from key_int
    // instead and covers both halves.
    return add_class<BookKey, value_family(0, false, OrderMessage::CLASS_ONLY, false)>(
        module, {.name = "BookKey", .getset = BookKey_getset, .slots = BookKey_slots});
}

bool register_BookMove(PyObject* module) {
    // With no family given, comparison is by identity: two BookMove objects with equal fields are
    // unequal. As the moves getter boxes anew each time, even entry.moves[0] == entry.moves[0] is
    // false.
    return add_class<BookMove>(module, {.name = "BookMove",
                                        .constructor = MoveMethods::constructor<"BookMove(mv, score, depth)", BookMove_new>(),
                                        .getset = BookMove_getset,
                                        .slots = BookMove_slots});
}

bool register_BookEntry(PyObject* module) {
    // No constructor is given; entries reach Python through the get methods of the two books.
    return add_class<BookEntry>(module, {.name = "BookEntry", .getset = BookEntry_getset, .slots = BookEntry_slots});
}

bool register_MemoryBook(PyObject* module) {
    return add_class<MemoryBook>(module, {.name = "MemoryBook",
                                          .constructor = MemoryMethods::constructor<"MemoryBook()", MemoryBook_new>(),
                                          .methods = MemoryBook_methods,
                                          .slots = MemoryBook_slots});
}

bool register_StaticBook(PyObject* module) {
    // Without a constructor, a StaticBook comes from one of its three class methods or from
    // BookBuilder.build_static.
    return add_class<StaticBook>(module,
                                 {.name = "StaticBook", .methods = StaticBook_methods, .slots = StaticBook_slots});
}

bool register_BookBuilder(PyObject* module) {
    return add_class<BookBuilder>(module, {.name = "BookBuilder",
                                           .constructor = BuilderMethods::constructor<"BookBuilder()", BookBuilder_new>(),
                                           .methods = BookBuilder_methods,
                                           .slots = BookBuilder_slots});
}

// The functions box BookKey and MemoryBook results, and box() reads type_object, which is null
// until add_class has run. Both classes must therefore be registered before any of these functions
// is called.
bool register_book_functions(PyObject* module) { return add_functions(module, FUNCTIONS); }

}  // namespace zelkor::py
