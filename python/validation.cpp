// ValidationIssue and ValidationReport: what validation finds in a position.
#include <string>

#include "board/position/validation.h"
#include "objects.h"

namespace zelkor::py {

namespace {

using Issue = zelkor::ValidationIssue;
using Report = zelkor::ValidationReport;

const Issue& self_issue(PyObject* self) { return unbox<Issue>(self); }
const Report& self_report(PyObject* self) { return unbox<Report>(self); }

PyObject* Issue_kind(PyObject* self, void*) { return text(to_string(self_issue(self).kind)); }
PyObject* Issue_message(PyObject* self, void*) { return text(to_string(self_issue(self))); }

PyObject* Issue_color(PyObject* self, void*) {
    const Issue& i = self_issue(self);
    bool has = i.kind == ValidationKind::NO_KING || i.kind == ValidationKind::TWO_KINGS ||
               i.kind == ValidationKind::DOUBLE_PAWN || i.kind == ValidationKind::OPPONENT_IN_CHECK;
    return has ? new_color(i.color) : none();
}

PyObject* Issue_file_usi(PyObject* self, void*) {
    const Issue& i = self_issue(self);
    if (i.kind != ValidationKind::DOUBLE_PAWN) return none();
    char digit = char('1' + i.file);
    return text(std::string_view(&digit, 1));
}

PyObject* Issue_square(PyObject* self, void*) {
    const Issue& i = self_issue(self);
    return i.kind == ValidationKind::INVALID_PLACEMENT ? new_square(i.square) : none();
}

PyObject* Issue_piece_type(PyObject* self, void*) {
    const Issue& i = self_issue(self);
    if (i.kind == ValidationKind::INVALID_PLACEMENT || i.kind == ValidationKind::TOO_MANY_PIECES)
        return new_piece_type(i.piece_type);
    if (i.kind == ValidationKind::INVALID_HAND_COUNT) return new_piece_type(i.hand_piece_type());
    return none();
}

PyObject* Issue_count(PyObject* self, void*) {
    const Issue& i = self_issue(self);
    bool has = i.kind == ValidationKind::INVALID_HAND_COUNT || i.kind == ValidationKind::TOO_MANY_PIECES;
    return has ? integer(i.count) : none();
}

PyObject* Issue_str(PyObject* self) { return Issue_message(self, nullptr); }

PyObject* Issue_repr(PyObject* self) {
    const Issue& i = self_issue(self);
    std::string r = "ValidationIssue(kind='";
    r += to_string(i.kind);
    r += "', message=" + quoted(to_string(i)) + ")";
    return text(r);
}

PyObject* Issue_compare(PyObject* self, PyObject* other, int op) {
    bool same = PyObject_TypeCheck(other, state.ValidationIssue);
    return compare_contents(same, same && self_issue(self) == self_issue(other), op,
                            "ValidationIssue only supports == and !=");
}

PyGetSetDef Issue_getset[] = {
    {"kind", Issue_kind, nullptr, nullptr, nullptr},
    {"message", Issue_message, nullptr, nullptr, nullptr},
    {"color", Issue_color, nullptr, nullptr, nullptr},
    {"file_usi", Issue_file_usi, nullptr, nullptr, nullptr},
    {"square", Issue_square, nullptr, nullptr, nullptr},
    {"piece_type", Issue_piece_type, nullptr, nullptr, nullptr},
    {"count", Issue_count, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Issue_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<Issue>>)},
    {Py_tp_getset, Issue_getset},
    {Py_tp_str, reinterpret_cast<void*>(Issue_str)},
    {Py_tp_repr, reinterpret_cast<void*>(Issue_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(Issue_compare)},
    {Py_tp_hash, reinterpret_cast<void*>(PyObject_HashNotImplemented)},
    {},
};

PyObject* Report_issues(PyObject* self, void*) {
    const Report& r = self_report(self);
    Ref list(PyList_New(Py_ssize_t(r.size())));
    if (!list) return nullptr;
    for (size_t i = 0; i < r.size(); ++i) {
        PyObject* issue = new_validation_issue(r[i]);
        if (!issue) return nullptr;
        PyList_SET_ITEM(list.get(), Py_ssize_t(i), issue);
    }
    return list.release();
}

Py_ssize_t Report_len(PyObject* self) { return Py_ssize_t(self_report(self).size()); }
PyObject* Report_is_valid(PyObject* self, PyObject*) { return boolean(self_report(self).empty()); }

PyObject* Report_repr(PyObject* self) {
    const Report& r = self_report(self);
    std::string s = "ValidationReport(is_valid=";
    s += r.empty() ? "true" : "false";
    s += ", issue_count=" + std::to_string(r.size()) + ")";
    return text(s);
}

bool same_issues(const Report& a, const Report& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

PyObject* Report_compare(PyObject* self, PyObject* other, int op) {
    bool same = PyObject_TypeCheck(other, state.ValidationReport);
    return compare_contents(same, same && same_issues(self_report(self), self_report(other)), op,
                            "ValidationReport only supports == and !=");
}

PyMethodDef Report_methods[] = {
    ZK_NOARGS("is_valid", Report_is_valid, "is_valid($self)"),
    {},
};

PyGetSetDef Report_getset[] = {
    {"issues", Report_issues, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Report_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<Report>>)},
    {Py_tp_methods, Report_methods},
    {Py_tp_getset, Report_getset},
    {Py_sq_length, reinterpret_cast<void*>(Report_len)},
    {Py_tp_repr, reinterpret_cast<void*>(Report_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(Report_compare)},
    {Py_tp_hash, reinterpret_cast<void*>(PyObject_HashNotImplemented)},
    {},
};

}  // namespace

PyObject* new_validation_issue(const Issue& issue) { return box<Issue>(state.ValidationIssue, issue); }

PyObject* validate_result(const Piece* board, const Hand* hands, Color side_to_move, ValidateMode mode) {
    switch (mode) {
    case ValidateMode::FIRST:
        if (auto issue = validate(board, hands, side_to_move)) return value_error(to_string(*issue));
        return none();
    case ValidateMode::IS_VALID: return boolean(!validate(board, hands, side_to_move));
    case ValidateMode::ALL: return box<Report>(state.ValidationReport, validate_all(board, hands, side_to_move));
    }
    return nullptr;
}

bool register_validation_issue(PyObject* module) {
    state.ValidationIssue = make_type({"zelkor.ValidationIssue", nullptr, sizeof(Boxed<Issue>), Issue_slots});
    return state.ValidationIssue && add_type(module, state.ValidationIssue);
}

bool register_validation_report(PyObject* module) {
    state.ValidationReport = make_type({"zelkor.ValidationReport", nullptr, sizeof(Boxed<Report>), Report_slots});
    return state.ValidationReport && add_type(module, state.ValidationReport);
}

}  // namespace zelkor::py
