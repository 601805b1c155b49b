// Pack streams and files: read_pack, read_pack_file, write_pack,
// write_pack_file, and GameRecord.from_pack / to_pack.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "byte_data.h"
#include "common/default_init_vector.h"
#include "game_record_methods.h"
#include "records/formats/pack.h"
#include "text_files.h"

namespace zelkor::py {

namespace {

// Converts game records between Python objects and pack bytes, held in memory or in a file.
// Reading a stream or file ends in records_list, which boxes the games read_pack hands over one by
// one; writing appends encoded games to a ByteWriter whose bytes become a bytes object or a file.
// from_pack and to_pack do the same for a single record. Codec errors are raised with the shared
// prefix, file errors with the path and the system's text.
constexpr std::string_view PREFIX = "pack: ";

PyObject* bytes_of(const std::vector<uint8_t>& b) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(b.data()), Py_ssize_t(b.size()));
}

// The games of a stream as a new list; nothing on the first error.
PyObject* records_list(std::span<const uint8_t> bytes) {
    Ref list(PyList_New(0));
    if (!list) return nullptr;
    bool python_failed = false;
    auto e = read_pack(bytes, [&](GameRecord&& g) {
        Ref record(box(std::move(g)));
        // A failed box leaves record null, and the short circuit then keeps PyList_Append from
        // being called with it.
        python_failed = !record || PyList_Append(list.get(), record.get()) < 0;
        return !python_failed;
    });
    // Tested before e because a Python exception is already set here and must reach the caller
    // unchanged.
    if (python_failed) return nullptr;
    if (e) return raise(*e, PREFIX);
    return list.release();
}

// Every record of an iterable encoded in order; false with the error set.
bool encode_records(PyObject* records, ByteWriter& out) {
    Ref it(PyObject_GetIter(records));
    if (!it) return false;
    while (Ref item{PyIter_Next(it.get())}) {
        if (!is_instance<GameRecord>(item.get()))
            return failed(raise_type_error("records must contain GameRecord instances"));
        Shared<GameRecord> record;
        if (!record.acquire(item.get())) return false;
        if (auto e = append_pack_game(record.get(), out)) return failed(raise(*e, PREFIX));
    }
    // PyIter_Next returns null both at the end and on an exception, so only the error indicator
    // tells a finished iteration from a broken one.
    return !PyErr_Occurred();
}

std::string os_error_text(int error) { return std::strerror(error); }

PyObject* read_pack_data(const ByteData& data) { return records_list(data.bytes()); }

PyObject* read_pack_file(PyObject* path) {
    std::string name;
    if (!path_to_string(path, name)) return nullptr;
    auto fail = [&](int error) {
        return raise_value_error("failed to read pack file '" + name + "': " + os_error_text(error));
    };
    // The whole file in one buffer, sized from the file, not zeroed first.
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return fail(errno);
    struct stat st;
    DefaultInitVector<uint8_t> bytes;
    // The size is just a hint that spares reallocations: if fstat fails or the path is a pipe, the
    // loop below still reads to the end.
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(size_t(st.st_size));
    uint8_t chunk[1 << 16];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, f);
        bytes.insert(bytes.end(), chunk, chunk + n);
        // A short read means end of file or an error. A file of 100000 bytes gives 65536, then
        // 34464 and stops; one of exactly 65536 needs a second read that returns 0.
        if (n < sizeof chunk) break;
    }
    // errno is saved before fclose, which may overwrite it.
    int error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (error) return fail(error);
    return records_list({bytes.data(), bytes.size()});
}

PyObject* write_pack(PyObject* records) {
    ByteWriter out;
    if (!encode_records(records, out)) return nullptr;
    return bytes_of(out.bytes());
}

// Every record is encoded before the file is opened: a record that cannot be
// written leaves an existing file as it was.
PyObject* write_pack_file(PyObject* path, PyObject* records) {
    std::string name;
    if (!path_to_string(path, name)) return nullptr;
    ByteWriter out;
    if (!encode_records(records, out)) return nullptr;
    auto fail = [&](const char* what, int error) {
        return raise_value_error("failed to " + std::string(what) + " pack file '" + name + "': " + os_error_text(error));
    };
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return fail("write", errno);
    const std::vector<uint8_t>& b = out.bytes();
    if (std::fwrite(b.data(), 1, b.size(), f) != b.size()) {
        int error = errno;
        std::fclose(f);
        return fail("write", error);
    }
    // fwrite may leave bytes in the stdio buffer, so a full disk can show up only here.
    if (std::fflush(f) != 0 || std::fclose(f) != 0) return fail("flush", errno);
    return none();
}

PyObject* from_pack(const ByteData& data) {
    std::optional<GameRecord> first;
    size_t games = 0;
    auto e = read_pack(data.bytes(), [&](GameRecord&& g) {
        // Later games are counted but dropped, and reading goes on, so a malformed second game is
        // reported as a codec error rather than as multiple games.
        if (games++ == 0) first = std::move(g);
        return true;
    });
    if (e) return raise(*e, PREFIX);
    if (games == 0) return raise_value_error("pack: no games found");
    if (games > 1) return raise_value_error("pack: multiple games not supported");
    // Exactly one game was delivered at this point, so first holds a value.
    return box(std::move(*first));
}

PyObject* to_pack(const GameRecord& r) {
    ByteWriter out;
    if (auto e = append_pack_game(r, out)) return raise(*e, PREFIX);
    return bytes_of(out.bytes());
}

PyMethodDef FUNCTIONS[] = {
    function<"read_pack(data)", read_pack_data>(),
    function<"read_pack_file(path)", read_pack_file>(),
    function<"write_pack(records)", write_pack>(),
    function<"write_pack_file(path, records)", write_pack_file>(),
};

}  // namespace

PyMethodDef GAME_RECORD_PACK_METHODS[] = {
    RecordMethods::classmethod<"from_pack($cls, data)", from_pack>(),
    RecordMethods::method<"to_pack($self)", to_pack>(),
    {},
};

bool register_pack_functions(PyObject* module) { return add_functions(module, FUNCTIONS); }

}  // namespace zelkor::py
