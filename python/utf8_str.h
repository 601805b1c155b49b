#pragma once
// A str made from UTF-8 by our own loop, straight into the str's storage:
// for Japanese text the interpreter's decoder starts in one byte a
// character and widens as it meets wider ones, copying what it has made.
#include <Python.h>

#include <string_view>

namespace zelkor::py {

// The str of `utf8`; what is no valid UTF-8 raises the interpreter's own
// UnicodeDecodeError.
PyObject* str_from_utf8(std::string_view utf8);

}  // namespace zelkor::py
