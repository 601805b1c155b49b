// ValidationIssue and ValidationReport: what validation finds in a position.
#include "validation.h"

#include <string>

namespace zelkor::py {

// Turns the results of position validation into Python values. This function reports at most one
// issue, as a value error with its message, and gives None when there is none. The rest wraps
// single issues and whole reports: a report lists its boxed issues, and an issue's getters read
// its kind first, giving an empty optional where a field has no meaning for that kind.
PyObject* first_issue(const Piece* board, const Hand* hands, Color side_to_move) {
    if (auto issue = validate(board, hands, side_to_move)) return raise_value_error(to_string(*issue));
    return none();
}

namespace {

using Issue = zelkor::ValidationIssue;
using Report = zelkor::ValidationReport;

std::string_view kind(const Issue& i) { return to_string(i.kind); }
std::string message(const Issue& i) { return to_string(i); }

// A color is given for these four kinds alone; for another kind i.color is not passed on, so
// callers do not take it for a finding.
std::optional<Color> color(const Issue& i) {
    bool has = i.kind == ValidationKind::NO_KING || i.kind == ValidationKind::TWO_KINGS ||
               i.kind == ValidationKind::DOUBLE_PAWN || i.kind == ValidationKind::OPPONENT_IN_CHECK;
    return has ? std::optional(i.color) : std::nullopt;
}

std::optional<std::string> file_usi(const Issue& i) {
    if (i.kind != ValidationKind::DOUBLE_PAWN) return std::nullopt;
    // The file is counted from zero while USI counts from one: 0 gives "1" and 8 gives "9".
    return std::string(1, char('1' + i.file));
}

std::optional<Square> square(const Issue& i) {
    return i.kind == ValidationKind::INVALID_PLACEMENT ? std::optional(i.square) : std::nullopt;
}

// The type comes from one of two places: placement and piece-total issues hold it in piece_type,
// while a hand count issue works it out through hand_piece_type().
std::optional<PieceType> piece_type(const Issue& i) {
    if (i.kind == ValidationKind::INVALID_PLACEMENT || i.kind == ValidationKind::TOO_MANY_PIECES) return i.piece_type;
    if (i.kind == ValidationKind::INVALID_HAND_COUNT) return i.hand_piece_type();
    return std::nullopt;
}

std::optional<uint32_t> count(const Issue& i) {
    bool has = i.kind == ValidationKind::INVALID_HAND_COUNT || i.kind == ValidationKind::TOO_MANY_PIECES;
    return has ? std::optional(i.count) : std::nullopt;
}

std::string Issue_repr(const Issue& i) {
    return "ValidationIssue(kind='" + std::string(to_string(i.kind)) + "', message=" + quoted(to_string(i)) + ")";
}

using IssueMethods = ClassMethods<Issue>;

PyGetSetDef Issue_getset[] = {
    IssueMethods::getter<"kind", kind>(),
    IssueMethods::getter<"message", message>(),
    IssueMethods::getter<"color", color>(),
    IssueMethods::getter<"file_usi", file_usi>(),
    IssueMethods::getter<"square", square>(),
    IssueMethods::getter<"piece_type", piece_type>(),
    IssueMethods::getter<"count", count>(),
    {},
};

PyType_Slot Issue_slots[] = {
    slot<Py_tp_str, message>(),
    slot<Py_tp_repr, Issue_repr>(),
    {},
};

// Builds a new list at each read of the attribute, so adding to or removing from it in Python
// leaves the report's length and validity as they were.
PyObject* issues(const Report& r) {
    Ref list(PyList_New(Py_ssize_t(r.size())));
    if (!list) return nullptr;
    for (size_t i = 0; i < r.size(); ++i) {
        PyObject* issue = box(r[i]);
        // Returning here lets Ref release the list along with the issues already stored in it.
        if (!issue) return nullptr;
        PyList_SET_ITEM(list.get(), Py_ssize_t(i), issue);
    }
    return list.release();
}

size_t length(const Report& r) { return r.size(); }
bool is_valid(const Report& r) { return r.empty(); }

// The flag is printed in lower case, not as a Python bool: an empty report gives
// "ValidationReport(is_valid=true, issue_count=0)".
std::string Report_repr(const Report& r) {
    return std::string("ValidationReport(is_valid=") + (r.empty() ? "true" : "false") +
           ", issue_count=" + std::to_string(r.size()) + ")";
}

using ReportMethods = ClassMethods<Report>;

PyMethodDef Report_methods[] = {
    ReportMethods::method<"is_valid($self)", is_valid>(),
    {},
};

PyGetSetDef Report_getset[] = {
    ReportMethods::getter<"issues", issues>(),
    {},
};

// The length slot makes len(report) the number of issues. Python also falls back on the length for
// truth tests when a type has no bool slot, and this table sets none, so is_valid() is the clear
// way to ask.
PyType_Slot Report_slots[] = {
    {Py_sq_length, reinterpret_cast<void*>(length_call<length>)},
    slot<Py_tp_repr, Report_repr>(),
    {},
};

}  // namespace

bool register_ValidationIssue(PyObject* module) {
    return add_class<Issue, contents_family()>(
        module, {.name = "ValidationIssue", .getset = Issue_getset, .slots = Issue_slots});
}

bool register_ValidationReport(PyObject* module) {
    return add_class<Report, contents_family()>(
        module, {.name = "ValidationReport", .methods = Report_methods, .getset = Report_getset, .slots = Report_slots});
}

}  // namespace zelkor::py
