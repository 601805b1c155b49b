// Record files: see text_files.h.
#include "text_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "common/text.h"

namespace zelkor::py {

namespace {

PyObject* pathlib_path() {
    static PyObject* cls = nullptr;
    if (!cls) {
        Ref pathlib(PyImport_ImportModule("pathlib"));
        if (!pathlib) return nullptr;
        cls = PyObject_GetAttrString(pathlib.get(), "Path");
    }
    return cls;
}

PyObject* make_path(PyObject* path) {
    PyObject* cls = pathlib_path();
    return cls ? PyObject_CallOneArg(cls, path) : nullptr;
}

bool utf8_of(PyObject* str, std::string& out) {
    Py_ssize_t len;
    const char* s = PyUnicode_AsUTF8AndSize(str, &len);
    if (!s) return false;
    out.assign(s, size_t(len));
    return true;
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

// ---------------------------------------------------------------------------
// Reading with a detected encoding.

bool is_auto(std::string_view encoding) { return ascii_upper(encoding) == "AUTO"; }

// Decodes with the codec, or gives null with no error set when the bytes do
// not decode; other errors stay set.
PyObject* try_decode(const char* data, Py_ssize_t n, const char* codec) {
    PyObject* s = PyUnicode_Decode(data, n, codec, "strict");
    if (!s && PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) PyErr_Clear();
    return s;
}

// Line ends as universal-newline reading gives them: CR LF and CR become LF.
void translate_line_ends(std::string& s) {
    if (s.find('\r') == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r') out += s[i];
        else {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        }
    }
    s = std::move(out);
}

bool read_detected(PyObject* path_object, std::string& out) {
    Ref bytes(PyObject_CallMethod(path_object, "read_bytes", nullptr));
    if (!bytes) return false;
    if (!PyBytes_Check(bytes.get())) return failed(raise_type_error("read_bytes() must return bytes"));
    std::string_view data(PyBytes_AS_STRING(bytes.get()), size_t(PyBytes_GET_SIZE(bytes.get())));
    std::string_view body = strip_utf8_bom(data);
    if (is_valid_utf8(body)) {
        out.assign(body);
    } else if (body.size() != data.size()) {
        // After a byte-order mark, bytes that are no UTF-8 fail as the codec reports them.
        Ref text(PyUnicode_DecodeUTF8(body.data(), Py_ssize_t(body.size()), "strict"));
        if (!text || !utf8_of(text.get(), out)) return false;
    } else {
        Ref text(try_decode(data.data(), Py_ssize_t(data.size()), "cp932"));
        // The last candidate's own error is the one to see.
        if (!text && !PyErr_Occurred()) text = Ref(PyUnicode_Decode(data.data(), Py_ssize_t(data.size()), "euc_jp", "strict"));
        if (!text || !utf8_of(text.get(), out)) return false;
    }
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
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            free(real);
        }
    }
    bool exists = stat(target.c_str(), &st) == 0;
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
                             std::string& out) {
    Ref path_object(make_path(path));
    if (!path_object) return false;
    auto chosen = choose_encoding(path, encoding, rule);
    if (!chosen) return false;
    if (is_auto(*chosen)) return read_detected(path_object.get(), out);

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
    Ref path_object(make_path(path));
    if (!path_object) return false;
    auto chosen = choose_encoding(path, encoding, rule);
    if (!chosen) return false;
    Ref str(text(text_utf8));
    if (!str) return false;
    Ref encoded(PyUnicode_AsEncodedString(str.get(), chosen->c_str(), "strict"));
    if (!encoded) return false;
    if (!PyBytes_Check(encoded.get())) return failed(raise_type_error("encoder must return bytes"));

    Ref filename(PyOS_FSPath(path_object.get()));
    if (!filename) return false;
    PyObject* fs_bytes = nullptr;
    if (!PyUnicode_FSConverter(filename.get(), &fs_bytes)) return false;
    Ref fs_name(fs_bytes);
    std::string target(PyBytes_AS_STRING(fs_name.get()), size_t(PyBytes_GET_SIZE(fs_name.get())));
    return replace_file_content(target, PyBytes_AS_STRING(encoded.get()), size_t(PyBytes_GET_SIZE(encoded.get())),
                                filename.get());
}

}  // namespace zelkor::py
