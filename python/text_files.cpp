// Record files: see text_files.h.
#include "text_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "common/shift_jis.h"
#include "common/text.h"
#include "common/text_detect.h"

namespace zelkor::py {

namespace {

PyObject* pathlib_path() {
    static PyObject* cls = nullptr;
    if (!cls) cls = import_attr("pathlib", "Path");
    return cls;
}

// The class of the paths Path() makes here.
PyObject* pathlib_posix_path() {
    static PyObject* cls = nullptr;
    if (!cls) cls = import_attr("pathlib", "PosixPath");
    return cls;
}

PyObject* make_path(PyObject* path) {
    PyObject* cls = pathlib_path();
    return cls ? PyObject_CallOneArg(cls, path) : nullptr;
}

// Whether Path(path) would give back this very str: pathlib drops empty
// and "." components (and a trailing "/"), so a str without them names the
// file as its Path does, in any message too.
bool is_plain_path(PyObject* path) {
    if (!PyUnicode_CheckExact(path)) return false;
    Py_ssize_t n = PyUnicode_GET_LENGTH(path);
    int kind = PyUnicode_KIND(path);
    const void* data = PyUnicode_DATA(path);
    if (n == 0) return false;
    Py_ssize_t start = 0;  // of the component being read
    for (Py_ssize_t i = 0; i <= n; ++i) {
        if (i < n && PyUnicode_READ(kind, data, i) != '/') continue;
        Py_ssize_t length = i - start;
        bool empty = length == 0 && i > 0;  // the root's empty component is kept
        bool dot = length == 1 && PyUnicode_READ(kind, data, start) == '.';
        if (empty || dot) return false;
        start = i + 1;
    }
    return true;
}

// The path as the file functions take it: a plain str or a Path itself as
// it is, anything else as a new Path, which refuses what is no path and
// normalises the rest.
PyObject* path_for_files(PyObject* path) {
    if (is_plain_path(path)) return Py_NewRef(path);
    PyObject* posix_path = pathlib_posix_path();
    if (!posix_path) return nullptr;
    if (Py_TYPE(path) == reinterpret_cast<PyTypeObject*>(posix_path)) return Py_NewRef(path);
    return make_path(path);
}

// The encoding given, or the rule's for this path.
std::optional<std::string> choose_encoding(PyObject* path, std::optional<std::string_view> encoding, EncodingRule rule) {
    if (encoding) return std::string(*encoding);
    const char* chosen = rule(path);
    if (!chosen) return std::nullopt;
    return std::string(chosen);
}

// The extension of the last path component: the text after its last ".",
// when that "." is not its first character.
std::string_view extension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return {};
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

bool is_auto(std::string_view encoding) { return ascii_upper(encoding) == "AUTO"; }

// ---------------------------------------------------------------------------
// Reading with a named encoding, quickly for the common codecs, or with a
// detected one.

// The codecs under which every ASCII byte stands for itself, by the
// interpreter's canonical names: a file of ASCII bytes is then its own
// text, with nothing to decode (most engine logs are ASCII).
const char* ascii_compatible_codec(const std::string& name) {
    static constexpr const char* CODECS[] = {"utf-8", "shift_jis", "cp932", "euc_jp", "ascii"};
    // The formats' own defaults are canonical names already, and no codec
    // search function can take them over from the standard library's.
    for (const char* codec : {"utf-8", "shift_jis"})
        if (name == codec) return codec;
    static PyObject* lookup = nullptr;
    if (!lookup) {
        lookup = import_attr("codecs", "lookup");
        if (!lookup) {
            PyErr_Clear();
            return nullptr;
        }
    }
    Ref info(PyObject_CallFunction(lookup, "s", name.c_str()));
    if (!info) {
        // read_text raises the unknown name itself, once the file is open.
        PyErr_Clear();
        return nullptr;
    }
    Ref canonical(PyObject_GetAttrString(info.get(), "name"));
    const char* c = canonical && PyUnicode_Check(canonical.get()) ? PyUnicode_AsUTF8(canonical.get()) : nullptr;
    if (!c) {
        PyErr_Clear();
        return nullptr;
    }
    for (const char* codec : CODECS)
        if (std::string_view(c) == codec) return codec;
    return nullptr;
}

bool raise_os_error(int err, PyObject* filename);

// The file's bytes, with the errors open() and read() raise.
bool read_file_bytes(PyObject* path_object, FileText& out) {
    Ref filename(PyOS_FSPath(path_object));
    if (!filename) return false;
    PyObject* fs_bytes = nullptr;
    if (!PyUnicode_FSConverter(filename.get(), &fs_bytes)) return false;
    Ref fs_name(fs_bytes);
    int fd = ::open(PyBytes_AS_STRING(fs_name.get()), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return raise_os_error(errno, filename.get());
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return raise_os_error(EISDIR, filename.get());
    }
    // Read in place: room for the whole file and one byte more, so that a
    // file read whole meets its end at once; a file that grows meanwhile
    // doubles the room.
    FileText bytes;
    size_t size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? size_t(st.st_size) : 0;
    bytes.resize(std::max<size_t>(size + 1, 4096));
    size_t filled = 0;
    while (true) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return raise_os_error(err, filename.get());
        }
        if (n == 0) break;
        filled += size_t(n);
    }
    ::close(fd);
    bytes.resize(filled);
    out = std::move(bytes);
    return true;
}

// UTF-8, Shift_JIS and code page 932 are decoded by the core, with the
// codecs' results; false leaves the rest to the interpreter's codec.
bool decode_natively(FileText& bytes, std::string_view codec, FileText& out) {
    if (codec == "utf-8") {
        if (!is_valid_utf8(view_of(bytes))) return false;
        out = std::move(bytes);
        return true;
    }
    if (codec != "shift_jis" && codec != "cp932") return false;
    FileText text;
    size_t bad_at;
    if (!decode_shift_jis(view_of(bytes), codec == "cp932" ? ShiftJisVariant::CP932 : ShiftJisVariant::SHIFT_JIS, text, bad_at))
        return false;
    out = std::move(text);
    return true;
}

// The bytes to write: UTF-8 text as it is, without a copy, Shift_JIS and
// code page 932 encoded by the core into `room`, with the codecs' bytes;
// false leaves the text to the interpreter's codec.
bool encode_natively(std::string_view text, const char* codec, FileText& room, std::string_view& bytes) {
    if (!codec) return false;
    std::string_view name = codec;
    if (name == "utf-8") {
        if (!is_valid_utf8(text)) return false;
        bytes = text;
        return true;
    }
    if (name != "shift_jis" && name != "cp932") return false;
    if (!encode_shift_jis(text, name == "cp932" ? ShiftJisVariant::CP932 : ShiftJisVariant::SHIFT_JIS, room))
        return false;
    bytes = view_of(room);
    return true;
}

bool read_decoded(PyObject* path_object, const char* codec, FileText& out) {
    FileText bytes;
    if (!read_file_bytes(path_object, bytes)) return false;
    unsigned char high = 0;
    for (char c : bytes) high |= static_cast<unsigned char>(c);
    if (high < 0x80) {
        out = std::move(bytes);
    } else if (!decode_natively(bytes, codec, out)) {
        // The codec raises its own error for the bytes the core refused.
        Ref text(PyUnicode_Decode(bytes.data(), Py_ssize_t(bytes.size()), codec, "strict"));
        if (!text || !utf8_of(text.get(), out)) return false;
    }
    translate_line_ends(out);
    return true;
}

bool read_detected(PyObject* path_object, FileText& out) {
    FileText bytes;
    if (!read_file_bytes(path_object, bytes)) return false;
    switch (decode_detected(view_of(bytes), out)) {
    case DetectedEncoding::UTF8:
    case DetectedEncoding::CP932:
        return true;
    case DetectedEncoding::BAD_UTF8_AFTER_MARK:
    case DetectedEncoding::OTHER:
        break;
    }
    // After a byte-order mark, bytes that are no UTF-8 fail as the UTF-8 codec
    // reports them; otherwise the last candidate's own error is the one to see.
    std::string_view body = strip_utf8_bom(view_of(bytes));
    Ref text(body.size() != bytes.size() ? PyUnicode_DecodeUTF8(body.data(), Py_ssize_t(body.size()), "strict")
                                         : PyUnicode_Decode(bytes.data(), Py_ssize_t(bytes.size()), "euc_jp", "strict"));
    if (!text || !utf8_of(text.get(), out)) return false;
    translate_line_ends(out);
    return true;
}

// ---------------------------------------------------------------------------
// Writing in one step.

bool raise_os_error(int err, PyObject* filename) {
    errno = err;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename);
    return false;
}

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

// A file beside `target` that no one else has: ".name.<pid>.<n>.tmp".
int create_sibling(const std::string& target, std::string& tmp) {
    static std::atomic<unsigned> counter{0};
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = dir + "." + name + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Truncates and writes the file itself, as open() for writing does.
bool write_in_place(const std::string& target, const char* data, size_t n, PyObject* filename) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return raise_os_error(errno, filename);
    bool written = write_all(fd, data, n);
    int err = errno;
    if (::close(fd) != 0 && written) written = false, err = errno;
    return written || raise_os_error(err, filename);
}

// Writes through a sibling file renamed over the target, so that readers
// see the old content or the new, never a part. A symbolic link is written
// through, and a file that exists keeps its permissions. What is not a
// plain file with one name (a device, a pipe, a file with hard links) is
// written in place, as open() would, so that it stays what it is; so is a
// writable file in a folder where no sibling can be made.
bool replace_file_content(const std::string& path, const char* data, size_t n, PyObject* filename) {
    std::string target = path;
    struct stat st;
    bool exists = lstat(path.c_str(), &st) == 0;
    // A name that is no link is its own target: what lstat said of it
    // stands, without asking again.
    if (exists && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            free(real);
        }
        exists = stat(target.c_str(), &st) == 0;
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) return raise_os_error(EISDIR, filename);
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return write_in_place(target, data, n, filename);
        // The permission check open() for writing would make, without truncating.
        int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return raise_os_error(errno, filename);
        ::close(fd);
    }

    std::string tmp;
    int fd = create_sibling(target, tmp);
    if (fd < 0) {
        int err = errno;
        if (exists && (err == EACCES || err == EPERM || err == EROFS)) return write_in_place(target, data, n, filename);
        return raise_os_error(err, filename);
    }
    if (exists) {
        fchmod(fd, st.st_mode & 07777);
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Owned by the writer instead: what a new file would be.
        }
    }
    bool ok = write_all(fd, data, n);
    int err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        ::unlink(tmp.c_str());
        return raise_os_error(err, filename);
    }
    return true;
}

}  // namespace

bool path_to_string(PyObject* path, std::string& out) {
    Ref s(PyOS_FSPath(path));
    if (!s) return false;
    if (!PyUnicode_Check(s.get())) {
        PyErr_Format(PyExc_TypeError, "path must be str or os.PathLike returning str, not '%s'", type_name(Py_TYPE(s.get())));
        return false;
    }
    return utf8_of(s.get(), out);
}

const char* default_kif_encoding(PyObject* path) {
    std::string s;
    if (!path_to_string(path, s)) return nullptr;
    return ascii_upper(extension(s)) == "KIFU" ? "utf-8" : "shift_jis";
}
const char* default_ki2_encoding(PyObject*) { return "shift_jis"; }
const char* default_csa_encoding(PyObject*) { return "shift_jis"; }
const char* default_jkf_encoding(PyObject*) { return "utf-8"; }

bool read_text_with_encoding(PyObject* path, std::optional<std::string_view> encoding, EncodingRule rule,
                             FileText& out) {
    Ref path_object(path_for_files(path));
    if (!path_object) return false;
    auto chosen = choose_encoding(path, encoding, rule);
    if (!chosen) return false;
    if (is_auto(*chosen)) return read_detected(path_object.get(), out);
    if (const char* codec = ascii_compatible_codec(*chosen)) return read_decoded(path_object.get(), codec, out);

    if (PyUnicode_Check(path_object.get())) path_object = Ref(make_path(path));  // for its read_text
    if (!path_object) return false;
    Ref name(PyUnicode_FromString("read_text")), codec(text(*chosen));
    Ref kwnames(Py_BuildValue("(s)", "encoding"));
    if (!name || !codec || !kwnames) return false;
    PyObject* args[] = {path_object.get(), codec.get()};
    Ref result(PyObject_VectorcallMethod(name.get(), args, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, kwnames.get()));
    if (!result) return false;
    if (!PyUnicode_Check(result.get())) return failed(raise_type_error("read_text() must return str"));
    return utf8_of(result.get(), out);
}

bool write_text_with_encoding(PyObject* path, std::string_view text_utf8, std::optional<std::string_view> encoding,
                              EncodingRule rule) {
    Ref path_object(path_for_files(path));
    if (!path_object) return false;
    auto chosen = choose_encoding(path, encoding, rule);
    if (!chosen) return false;
    FileText native;
    std::string_view bytes;
    Ref encoded;
    if (!encode_natively(text_utf8, ascii_compatible_codec(*chosen), native, bytes)) {
        // The interpreter's codec, which raises its own error for what the
        // core would not encode.
        Ref str(text(text_utf8));
        if (!str) return false;
        encoded = Ref(PyUnicode_AsEncodedString(str.get(), chosen->c_str(), "strict"));
        if (!encoded) return false;
        if (!PyBytes_Check(encoded.get())) return failed(raise_type_error("encoder must return bytes"));
        bytes = {PyBytes_AS_STRING(encoded.get()), size_t(PyBytes_GET_SIZE(encoded.get()))};
    }

    Ref filename(PyOS_FSPath(path_object.get()));
    if (!filename) return false;
    PyObject* fs_bytes = nullptr;
    if (!PyUnicode_FSConverter(filename.get(), &fs_bytes)) return false;
    Ref fs_name(fs_bytes);
    std::string target(PyBytes_AS_STRING(fs_name.get()), size_t(PyBytes_GET_SIZE(fs_name.get())));
    return replace_file_content(target, bytes.data(), bytes.size(), filename.get());
}

}  // namespace zelkor::py
