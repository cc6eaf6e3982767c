// SPDX-License-Identifier: MIT
/*
 * params_edit(): the editor. It lists the file's items with params_parse()
 * (each with its location, includes followed), plans the edit as a few
 * byte changes (an item's value replaced, its lines removed, a line
 * inserted) together with the items the changed file must give, makes the
 * changes, and lists the result again to see that it gives exactly those.
 *
 * The editor is a layer above the parser: it uses the public parse call
 * only, and the reference build, which takes the parser's units again to
 * compare scanners, does not take it.
 */
#include "params/edit.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "editing.h"
#include "params/params.h"

namespace params {
namespace editing {

namespace {

/* What the call comes to, filled in once. */
struct Report {
    params_edit_status status = PARAMS_EDIT_DONE;
    params_edit_refusal refusal = PARAMS_EDIT_NOT_REFUSED;
    Message message;
    string_view file;
    size_t line = 0;
};

Message &Refuse(Report *r, params_edit_refusal why) {
    r->status = PARAMS_EDIT_REFUSED;
    r->refusal = why;
    return r->message;
}

Message &NothingToDo(Report *r) {
    r->status = PARAMS_EDIT_NOTHING_TO_DO;
    return r->message;
}

/* ======================================================================
 * The request: what the format can hold as given
 * ====================================================================== */

string_view Field(const char *s, size_t length) {
    if (s == nullptr)
        return string_view();
    return string_view(s, length != 0 ? length : std::strlen(s));
}

/* What is wrong with a name or value's bytes for any kind of text, or
 * null. */
const char *BadBytes(string_view s) {
    if (s.find('\n') != string_view::npos)
        return "holds a line break";
    if (s.find('\r') != string_view::npos)
        return "holds a carriage return";
    if (s.find('\0') != string_view::npos)
        return "holds a NUL byte";
    if (!s.empty() && (IsBlank(s.front()) || IsBlank(s.back())))
        return "starts or ends with a blank, which the parser would drop";
    return nullptr;
}

/* Names, of sections and parameters alike, are checked as folded, so
 * that their blanks are as the parser would give them back. */
const char *BadParameterName(string_view s) {
    if (s.empty())
        return "is empty";
    if (const char *why = BadBytes(s))
        return why;
    if (s.find('=') != string_view::npos)
        return "holds \"=\", which would end it";
    if (s.front() == '[')
        return "starts with \"[\", which would make the line a section header";
    if (s.front() == '#' || s.front() == ';')
        return "starts with \"#\" or \";\", which would make the line a "
               "comment";
    if (s.front() == '\\')
        return "starts with a backslash, which the parser would skip";
    if (s.back() == '\\')
        return "ends with a backslash, which would continue the line";
    return nullptr;
}

const char *BadSectionName(string_view s) {
    if (const char *why = BadBytes(s))
        return why;
    if (s.find(']') != string_view::npos)
        return "holds \"]\", which would end it";
    return nullptr;
}

const char *BadValue(string_view s) {
    if (const char *why = BadBytes(s))
        return why;
    if (!s.empty() && s.back() == '\\')
        return "ends with a backslash, which would continue the line";
    return nullptr;
}

/* The section and name folded as the parser folds the file's: what they
 * are matched and written as. */
struct Request {
    params_edit_kind kind;
    bool any_case;
    string_view section, name, value;
    Bytes folded_section, folded_name;
};

/* The kind as the int a C caller may have put there: read as the enum, a
 * value outside it would already be undefined. */
int KindNumber(const params_edit_request *rq) {
    int kind;
    static_assert(sizeof kind == sizeof rq->kind, "an enum is an int here");
    std::memcpy(&kind, &rq->kind, sizeof kind);
    return kind;
}

/* What every request needs. The names and the value are checked only
 * where the edit writes them (CheckWritten): an item of the file is found
 * whatever its name holds. */
bool Check(const params_edit_request *rq, Request *out, Report *r) {
    if (rq == nullptr || KindNumber(rq) < PARAMS_EDIT_SET ||
        KindNumber(rq) > PARAMS_EDIT_REMOVE_SECTION) {
        Refuse(r, PARAMS_EDIT_INVALID) << "no such kind of edit";
        return false;
    }
    out->kind = rq->kind;
    out->any_case = rq->ignore_case != 0;
    out->value = Field(rq->value, rq->value_length);
    if (!FoldBlanks(Field(rq->section, rq->section_length),
                    &out->folded_section) ||
        !FoldBlanks(Field(rq->name, rq->name_length), &out->folded_name)) {
        Refuse(r, PARAMS_EDIT_OUT_OF_MEMORY) << "out of memory";
        return false;
    }
    out->section = out->folded_section.view();
    out->name = out->folded_name.view();
    const bool named = rq->kind != PARAMS_EDIT_REMOVE_SECTION;
    const bool valued =
        rq->kind == PARAMS_EDIT_SET || rq->kind == PARAMS_EDIT_ADD;
    if (named && rq->name == nullptr) {
        Refuse(r, PARAMS_EDIT_INVALID) << "no name given";
    } else if (named && out->name.empty()) {
        Refuse(r, PARAMS_EDIT_INVALID) << "the name \"\" is empty";
    } else if (valued && rq->value == nullptr) {
        Refuse(r, PARAMS_EDIT_INVALID) << "no value given";
    }
    return r->status == PARAMS_EDIT_DONE;
}

/* Refuses, as the format cannot hold it, a value to be written. */
bool ValueWritable(const Request &rq, Report *r) {
    const char *wrong = BadValue(rq.value);
    if (wrong == nullptr)
        return true;
    Refuse(r, PARAMS_EDIT_INVALID) << "the value for ";
    r->message.Quote(rq.name) << " " << wrong;
    return false;
}

/* Refuses what a new parameter's line (and with `header`, the new
 * section's header before it) cannot hold. */
bool CheckWritten(const Request &rq, bool header, Report *r) {
    Message &m = r->message;
    if (const char *why = header ? BadSectionName(rq.section) : nullptr) {
        Refuse(r, PARAMS_EDIT_INVALID) << "the section name ";
        m.Quote(rq.section) << " " << why;
    } else if (const char *bad = BadParameterName(rq.name)) {
        Refuse(r, PARAMS_EDIT_INVALID) << "the name ";
        m.Quote(rq.name) << " " << bad;
    }
    return r->status == PARAMS_EDIT_DONE && ValueWritable(rq, r);
}

/* Whether the listing is of a whole file; if not, refuses for `why`. */
bool ReadToEnd(const Listing &l, Report *r, params_edit_refusal why,
               string_view what) {
    if (l.out_of_memory) {
        Refuse(r, PARAMS_EDIT_OUT_OF_MEMORY) << "out of memory";
        return false;
    }
    if (const size_t nul_line = l.NulStop()) {
        Refuse(r, why) << what << " has a NUL byte on line " << nul_line
                       << ", where the parser stops reading";
        if (why == PARAMS_EDIT_UNPARSED) {
            r->file = l.name;
            r->line = nul_line;
        }
        return false;
    }
    const outcome &status = l.status();
    if (status)
        return true;
    Message &m = Refuse(r, why);
    m << what << " does not parse to its end (" << result_name(status.result)
      << ", line " << status.line << ")";
    const recorded_message *error = l.FirstError();
    if (error != nullptr) {
        m << ": ";
        if (error->where.file != 0)
            m << l.FileName(error->where) << ", line " << error->where.line
              << ": ";
        m.OneLine(error->body);
    }
    /* A place in the edited bytes would be no place in the file. */
    if (why == PARAMS_EDIT_UNPARSED) {
        r->file = error != nullptr ? l.FileName(error->where) : l.name;
        r->line = error != nullptr ? error->where.line : status.line;
    }
    return false;
}

/* ======================================================================
 * The plan: byte changes, and the items the changed file is to give
 * ====================================================================== */

enum Fate : unsigned char { kKeep, kDrop, kNewValue };

/* A stretch of the plan's text. */
struct Piece {
    size_t at, size;
};

struct Change {
    size_t at, remove;
    Piece insert;
};

struct Plan {
    List<Change> changes; /* in file order, apart */
    Bytes text;
    List<unsigned char> fates; /* of each item of the old listing */
    /* The new parameter, and before it the new header, go before this
     * item of the old listing (its size: at the end); kNone: none. */
    size_t insert_before = kNone;
    bool new_header = false;
    /* An include line edited: the items of included files may change, and
     * only the edited file's own items are compared. */
    bool main_only = false;
};

struct Edit {
    Source src;
    Request rq;
    Listing old;
    Plan plan;
    Report report;
    string_view text() const { return src.text; }
    const Item &item(size_t i) const { return old[i]; }
    bool memory_ok = true;
};

/* Adds a change; the parts of its inserted text come after. */
void StartChange(Edit *e, size_t at, size_t remove) {
    const Change c{at, remove, Piece{e->plan.text.size(), 0}};
    e->memory_ok = e->memory_ok && e->plan.changes.Push(c);
}

void Insert(Edit *e, string_view s) {
    Plan &p = e->plan;
    if (p.changes.size() == 0 || !p.text.Append(s)) {
        e->memory_ok = false;
        return;
    }
    p.changes[p.changes.size() - 1].insert.size += s.size();
}

void SetFate(Edit *e, size_t i, Fate fate) { e->plan.fates[i] = fate; }

bool InSection(const Edit &e, const Item &item) {
    if (item.section == kNone)
        return e.rq.section.empty();
    return SameName(e.rq.section, e.item(item.section).name, e.rq.any_case);
}

bool IsNamed(const Edit &e, const Item &item) {
    return !IsSection(item) && InSection(e, item) &&
           SameName(e.rq.name, item.name, e.rq.any_case);
}

size_t LastNamed(const Edit &e) {
    for (size_t i = e.old.size(); i-- > 0;)
        if (IsNamed(e, e.item(i)))
            return i;
    return kNone;
}

bool IsHeader(const Edit &e, size_t i) {
    return IsSection(e.item(i)) &&
           SameName(e.rq.section, e.item(i).name, e.rq.any_case);
}

/* The first header at or after item i, or the listing's size. */
size_t NextHeader(const Edit &e, size_t i) {
    while (i < e.old.size() && !IsSection(e.item(i)))
        ++i;
    return i;
}

/* The last item of the edited file's own before item `end` (the include
 * line that brought in an included one), or kNone. */
size_t LastMainBefore(const Edit &e, size_t end) {
    while (end-- > 0)
        if (InEditedFile(e.item(end)))
            return end;
    return kNone;
}

size_t LastMainParameter(const Edit &e, size_t from, size_t end) {
    for (size_t i = end; i-- > from;)
        if (InEditedFile(e.item(i)) && !IsSection(e.item(i)))
            return i;
    return kNone;
}

bool UsesIncludes(const Edit &e) {
    const char *name = e.src.input->include_name;
    return e.src.input->ignore_includes == 0 &&
           SameName(e.rq.name,
                    name != nullptr ? name : PARAMS_DEFAULT_INCLUDE_NAME,
                    e.rq.any_case);
}

/* ---- Refusals about included files ----------------------------------- */

/* Item i lives in an included file: refuses, naming the file, its line and
 * the include line that brought it in; the caller says what to do there. */
Message &RefuseIncluded(Edit *e, size_t i, string_view what) {
    const Item &item = e->item(i);
    const size_t include = LastMainBefore(*e, i);
    Report *r = &e->report;
    r->file = e->old.FileName(item.where);
    r->line = item.where.line;
    Message &m = Refuse(r, PARAMS_EDIT_IN_INCLUDE);
    if (!IsSection(item))
        m.Quote(e->rq.name) << " in ";
    m.Section(e->rq.section)
        << what << " in " << r->file << ", line " << item.where.line
        << ", included on line "
        << (include != kNone ? e->item(include).where.line : 0) << ": ";
    return m;
}

/* Whether the items after a header (or before the first) end inside an
 * included file, which starts the next section (item `end`): then no line
 * of the edited file lies at the section's end. Refuses if so. */
bool EndsInInclude(Edit *e, size_t end) {
    if (end >= e->old.size() || InEditedFile(e->item(end)))
        return false;
    const size_t include = LastMainBefore(*e, end);
    const Item &next = e->item(end);
    Report *r = &e->report;
    r->file = e->old.FileName(next.where);
    r->line = next.where.line;
    Refuse(r, PARAMS_EDIT_IN_INCLUDE).Section(e->rq.section)
        << " ends inside " << r->file << " (included on line "
        << (include != kNone ? e->item(include).where.line : 0)
        << "), which starts [" << next.name << "] on line " << next.where.line
        << ": edit the files by hand";
    return true;
}

/* ---- Set and add ----------------------------------------------------- */

/* Where item's value starts, for replacing it: the first byte after "="
 * that is not a blank (so that a value whose first line is only a
 * continuing backslash is replaced with its lines). */
size_t ValueStart(string_view t, const Item &item) {
    const size_t eq = EqualsSign(t, item);
    if (eq == kNone)
        return item.where.value_offset;
    size_t start = eq + 1;
    while (start < item.where.offset + item.where.length && IsBlank(t[start]))
        ++start;
    return start;
}

/* The line break that ends an item's bytes when they end the file (a
 * value continued into the end takes the file's final newline), which
 * the new value keeps; empty otherwise. */
string_view FinalBreak(string_view t, size_t end) {
    if (end != t.size() || t.empty() || t.back() != '\n')
        return string_view();
    return t.size() > 1 && t[t.size() - 2] == '\r' ? t.substr(t.size() - 2)
                                                   : t.substr(t.size() - 1);
}

bool PlanNewValue(Edit *e, size_t i) {
    const Item &item = e->item(i);
    if (!InEditedFile(item)) {
        RefuseIncluded(e, i, " is set") << "change it there";
        return false;
    }
    if (item.value == e->rq.value) {
        Message &m = NothingToDo(&e->report).Quote(e->rq.name) << " in ";
        m.Section(e->rq.section) << " is already ";
        m.Quote(e->rq.value);
        return false;
    }
    if (!ValueWritable(e->rq, &e->report))
        return false;
    const string_view t = e->text();
    const size_t start = ValueStart(t, item);
    const size_t span_end = item.where.offset + item.where.length;
    const size_t end =
        std::max(start, span_end - FinalBreak(t, span_end).size());
    StartChange(e, start, end - start);
    /* An empty "x =" gets the blank after "=" that its blank before asks
     * for. */
    if (start == end && start > item.where.offset + 1 && t[start - 1] == '=' &&
        IsBlank(t[start - 2]) && !e->rq.value.empty())
        Insert(e, " ");
    Insert(e, e->rq.value);
    SetFate(e, i, kNewValue);
    e->plan.main_only = UsesIncludes(*e);
    return true;
}

/* What goes before a line added at the very end of the file: a line
 * break if the last line has none (a NUL byte ends a line too), and an
 * empty line to end a continued line or, in a file of LF line ends, to
 * set a new section apart. False,
 * refused, when the file's end would take the line in with what comes
 * before it: a backslash that would continue into it (part of the last
 * value now, or of a line without "="), or a NUL byte that the parser
 * stops at. */
bool EndOfFilePrefix(Edit *e, bool blank_line) {
    const string_view t = e->text();
    const string_view eol = LineEnding(t);
    if (t.size() <= TextStart(t))
        return true;
    const Tail tail = FileTail(t);
    if (tail.pending > 0) {
        Refuse(&e->report, PARAMS_EDIT_UNVERIFIED)
            << "the file ends with a backslash that would continue its last "
               "line into a line added after it";
        return false;
    }
    /* Reading goes on after a NUL byte that ends an item, and stops at
     * any other. */
    const size_t last = LastMainBefore(*e, e->old.size());
    if (t.back() == '\0' &&
        (last == kNone ||
         e->item(last).where.offset + e->item(last).where.length !=
             t.size() - 1)) {
        Refuse(&e->report, PARAMS_EDIT_UNVERIFIED)
            << "the file ends with a NUL byte where the parser stops "
               "reading, so a line added after it would not be read";
        return false;
    }
    /* With nothing pending, a break added after the last line ends it, as
     * an empty line does after one that a break continued. A line holding
     * only a CR is one the parser reads as without "=", so a new section
     * in a CR LF file is set apart by none. */
    const bool unended = t.back() != '\n' && t.back() != '\0';
    if (unended)
        Insert(e, eol);
    const bool apart = blank_line && eol == "\n" && !LastLineBlank(t);
    if ((tail.open && t.back() == '\n') || apart)
        Insert(e, eol);
    return true;
}

void InsertParameter(Edit *e, string_view indent, const Item *model) {
    const string_view eol = LineEnding(e->text());
    Insert(e, indent);
    Insert(e, e->rq.name);
    Insert(e, Separator(e->text(), model));
    Insert(e, e->rq.value);
    Insert(e, eol);
}

const Item *ModelOrNull(const Edit &e, size_t i) {
    return i != kNone ? &e.item(i) : nullptr;
}

bool PlanNewSection(Edit *e) {
    if (!CheckWritten(e->rq, true, &e->report))
        return false;
    const string_view t = e->text();
    StartChange(e, t.size(), 0);
    if (!EndOfFilePrefix(e, true))
        return false;
    Insert(e, "[");
    Insert(e, e->rq.section);
    Insert(e, "]");
    Insert(e, LineEnding(t));
    InsertParameter(e, string_view(),
                    ModelOrNull(*e, LastMainParameter(*e, 0, e->old.size())));
    e->plan.insert_before = e->old.size();
    e->plan.new_header = true;
    e->plan.main_only = UsesIncludes(*e);
    return true;
}

/* The last header of the section (kNone for the empty section); false
 * when there is none (the edit is then planned as a new section) or it is
 * in an included file (refused). */
bool FindLastHeader(Edit *e, size_t *header, bool *planned) {
    *header = kNone;
    if (e->rq.section.empty())
        return true;
    for (size_t i = e->old.size(); i-- > 0 && *header == kNone;)
        if (IsHeader(*e, i))
            *header = i;
    if (*header == kNone) {
        *planned = PlanNewSection(e);
        return false;
    }
    if (!InEditedFile(e->item(*header))) {
        RefuseIncluded(e, *header, " starts last") << "add ";
        e->report.message.Quote(e->rq.name) << " there";
        return false;
    }
    return true;
}

/* A new parameter: after the section's last parameter, with its
 * indentation; in a section without any, right after its header (or, for
 * the empty section, right before the first header). */
bool PlanNewParameter(Edit *e) {
    size_t h;
    bool planned = false;
    if (!FindLastHeader(e, &h, &planned))
        return planned;
    if (!CheckWritten(e->rq, false, &e->report))
        return false;
    const size_t first = h != kNone ? h + 1 : 0;
    const size_t end = NextHeader(*e, first);
    if (EndsInInclude(e, end))
        return false;
    const string_view t = e->text();
    const size_t last = LastMainParameter(*e, first, end);
    size_t at = t.size();
    string_view indent;
    if (last != kNone) {
        at = LineEnd(t, e->item(last));
        indent = Indentation(t, e->item(last));
    } else if (h != kNone) {
        at = LineEnd(t, e->item(h));
    } else if (end < e->old.size()) {
        at = LineStart(t, e->item(end).where.offset);
    }
    StartChange(e, at, 0);
    if (at == t.size() && !EndOfFilePrefix(e, false))
        return false;
    const size_t model =
        last != kNone ? last : LastMainParameter(*e, 0, e->old.size());
    InsertParameter(e, indent, ModelOrNull(*e, model));
    e->plan.insert_before = end;
    e->plan.main_only = UsesIncludes(*e);
    return true;
}

bool PlanSet(Edit *e) {
    if (e->rq.kind == PARAMS_EDIT_SET) {
        const size_t i = LastNamed(*e);
        if (i != kNone)
            return PlanNewValue(e, i);
    }
    return PlanNewParameter(e);
}

/* ---- Unset and remove ------------------------------------------------ */

/* Removes the lines from the one item `first` starts on to the end of
 * item `last`'s. */
void RemoveLines(Edit *e, size_t first, size_t last) {
    const string_view t = e->text();
    const size_t start = LineStart(t, e->item(first).where.offset);
    StartChange(e, start, LineEnd(t, e->item(last)) - start);
}

bool NothingNamed(Edit *e) {
    Message &m = NothingToDo(&e->report) << "no ";
    m.Quote(e->rq.name) << " in ";
    m.Section(e->rq.section);
    return false;
}

bool PlanUnset(Edit *e) {
    const bool all = e->rq.kind == PARAMS_EDIT_UNSET_ALL;
    const size_t last = LastNamed(*e);
    if (last == kNone)
        return NothingNamed(e);
    for (size_t i = all ? 0 : last; i <= last; ++i) {
        if (!IsNamed(*e, e->item(i)))
            continue;
        if (!InEditedFile(e->item(i))) {
            RefuseIncluded(e, i, " is set") << "unset it there";
            return false;
        }
        RemoveLines(e, i, i);
        SetFate(e, i, kDrop);
    }
    e->plan.main_only = UsesIncludes(*e);
    return true;
}

/* Removes one header (or, for kNone, the empty section's parameters) and
 * the items under it: the lines from its own to its last parameter's. */
bool RemoveOccurrence(Edit *e, size_t header) {
    const size_t first = header != kNone ? header + 1 : 0;
    const size_t end = NextHeader(*e, first);
    if (EndsInInclude(e, end))
        return false;
    const size_t last = LastMainParameter(*e, first, end);
    if (header != kNone || last != kNone)
        RemoveLines(e, header != kNone ? header : first,
                    last != kNone ? last : header);
    for (size_t i = header != kNone ? header : first; i < end; ++i)
        SetFate(e, i, kDrop);
    return true;
}

bool PlanRemoveSection(Edit *e) {
    if (e->rq.section.empty()) {
        if (NextHeader(*e, 0) == 0) {
            NothingToDo(&e->report) << "no parameters before the first "
                                       "section header";
            return false;
        }
        return RemoveOccurrence(e, kNone);
    }
    bool found = false;
    for (size_t i = 0; i < e->old.size(); ++i) {
        if (!IsHeader(*e, i))
            continue;
        if (!InEditedFile(e->item(i))) {
            RefuseIncluded(e, i, " has a header") << "remove it there";
            return false;
        }
        if (!RemoveOccurrence(e, i))
            return false;
        found = true;
    }
    if (!found)
        NothingToDo(&e->report).Section(e->rq.section) << " is not there";
    return found;
}

bool MakePlan(Edit *e) {
    for (size_t i = 0; i < e->old.size(); ++i)
        if (!e->plan.fates.Push(kKeep)) {
            Refuse(&e->report, PARAMS_EDIT_OUT_OF_MEMORY) << "out of memory";
            return false;
        }
    bool planned = false;
    switch (e->rq.kind) {
    case PARAMS_EDIT_SET:
    case PARAMS_EDIT_ADD:
        planned = PlanSet(e);
        break;
    case PARAMS_EDIT_UNSET:
    case PARAMS_EDIT_UNSET_ALL:
        planned = PlanUnset(e);
        break;
    case PARAMS_EDIT_REMOVE_SECTION:
        planned = PlanRemoveSection(e);
        break;
    }
    if (planned && !e->memory_ok) {
        Refuse(&e->report, PARAMS_EDIT_OUT_OF_MEMORY) << "out of memory";
        return false;
    }
    return planned;
}

/* ======================================================================
 * Making the changes, and checking what they give
 * ====================================================================== */

bool Apply(const Edit &e, Bytes *out) {
    const string_view t = e.text();
    size_t from = 0;
    bool ok = true;
    for (size_t i = 0; i < e.plan.changes.size(); ++i) {
        const Change &c = e.plan.changes[i];
        ok = ok && out->Append(t.substr(from, c.at - from)) &&
             out->Append(e.plan.text.view().substr(c.insert.at, c.insert.size));
        from = c.at + c.remove;
    }
    return ok && out->Append(t.substr(from));
}

/* One item as the changed file is to give it, or as it gives it. */
struct Expected {
    bool section;
    bool main;
    string_view name, value;
};

bool Expect(const Edit &e, List<Expected> *out) {
    const Plan &p = e.plan;
    bool ok = true;
    for (size_t i = 0; i <= e.old.size(); ++i) {
        if (i == p.insert_before) {
            if (p.new_header)
                ok = ok && out->Push(Expected{true, true, e.rq.section, {}});
            ok = ok && out->Push(Expected{false, true, e.rq.name, e.rq.value});
        }
        if (i == e.old.size() || p.fates[i] == kDrop)
            continue;
        const Item &item = e.item(i);
        if (p.main_only && !InEditedFile(item))
            continue;
        const string_view value =
            p.fates[i] == kNewValue ? e.rq.value : item.value;
        ok = ok && out->Push(Expected{IsSection(item), InEditedFile(item),
                                      item.name, value});
    }
    return ok;
}

bool Same(const Expected &a, const Expected &b) {
    return a.section == b.section && a.main == b.main && a.name == b.name &&
           a.value == b.value;
}

void Describe(Message &m, const Expected *item) {
    if (item == nullptr) {
        m << "the end";
        return;
    }
    if (item->section) {
        m << "[" << item->name << "]";
    } else {
        m.Quote(item->name) << " = ";
        m.Quote(item->value);
    }
    if (!item->main)
        m << " (from an included file)";
}

/* The changed file's items (those the plan compares) against the expected
 * ones, as the parse hands them over; the first that differs is kept (its
 * strings copied) to be told, once the file is known to parse to its end. */
class Comparison {
  public:
    explicit Comparison(const List<Expected> &expected) : expected_(expected) {}

    void operator()(bool main_only, const Item &item) {
        if (differs_ || (main_only && !InEditedFile(item)))
            return;
        const Expected got{IsSection(item), InEditedFile(item), item.name,
                           item.value};
        if (at_ < expected_.size() && Same(got, expected_[at_])) {
            ++at_;
            return;
        }
        differs_ = true;
        got_name_ = std::string(got.name);
        got_value_ = std::string(got.value);
        got_ = Expected{got.section, got.main, got_name_, got_value_};
    }

    /* Refuses when an item differed, or fewer came than were expected. */
    bool Check(Report *report) const {
        if (!differs_ && at_ == expected_.size())
            return true;
        const Expected *x = at_ < expected_.size() ? &expected_[at_] : nullptr;
        Message &m = Refuse(report, PARAMS_EDIT_UNVERIFIED);
        m << "the edit would not give the expected items: item " << (at_ + 1)
          << " would be ";
        Describe(m, differs_ ? &got_ : nullptr);
        m << " where ";
        Describe(m, x);
        m << " was expected";
        return false;
    }

  private:
    const List<Expected> &expected_;
    size_t at_ = 0; /* the items that matched */
    bool differs_ = false;
    Expected got_{};
    std::string got_name_, got_value_;
};

bool Verify(Edit *e, const Bytes &edited) {
    List<Expected> expected;
    if (!Expect(*e, &expected)) {
        Refuse(&e->report, PARAMS_EDIT_OUT_OF_MEMORY) << "out of memory";
        return false;
    }
    Comparison compare(expected);
    Listing now;
    ReadEach(e->src, edited.view(), &now,
             [&](const Item &item) { compare(e->plan.main_only, item); });
    if (!ReadToEnd(now, &e->report, PARAMS_EDIT_UNVERIFIED, "the edited file"))
        return false;
    return compare.Check(&e->report);
}

/* ======================================================================
 * The call
 * ====================================================================== */

char *Copy(string_view s) {
    Bytes b;
    return b.Append(s) ? b.Release() : nullptr;
}

void Finish(Edit *e, Bytes *edited, params_edit_result *result) {
    Report &r = e->report;
    result->status = r.status;
    result->refusal = r.refusal;
    if (r.status == PARAMS_EDIT_DONE) {
        result->length = edited->size();
        result->text = edited->Release();
        if (result->text == nullptr) {
            result->length = 0;
            Refuse(&r, PARAMS_EDIT_OUT_OF_MEMORY) << "out of memory";
            result->status = r.status;
            result->refusal = r.refusal;
        }
    }
    if (r.status != PARAMS_EDIT_DONE) {
        result->message = r.message.Release();
        result->file = r.file.empty() ? nullptr : Copy(r.file);
        result->line = r.line;
    }
}

void Run(Edit *e, Bytes *edited) {
    Read(e->src, e->text(), &e->old);
    if (!ReadToEnd(e->old, &e->report, PARAMS_EDIT_UNPARSED, e->src.name) ||
        !MakePlan(e))
        return;
    if (!Apply(*e, edited)) {
        Refuse(&e->report, PARAMS_EDIT_OUT_OF_MEMORY) << "out of memory";
        return;
    }
    /* Those bytes anywhere else are text; at the start, the parser skips
     * them. */
    if (TextStart(edited->view()) > TextStart(e->text())) {
        Refuse(&e->report, PARAMS_EDIT_UNVERIFIED)
            << "the edited file would start with the bytes of a byte-order "
               "mark (EF BB BF), which the parser skips";
        return;
    }
    Verify(e, *edited);
}

} // namespace

} // namespace editing
} // namespace params

namespace editing = params::editing;

extern "C" params_edit_status params_edit(const params_edit_input *input,
                                          const params_edit_request *request,
                                          params_edit_result *result) {
    if (result == nullptr)
        return PARAMS_EDIT_REFUSED;
    *result = params_edit_result{};
    editing::Edit e;
    editing::Bytes edited;
    if (input == nullptr || (input->text == nullptr && input->length != 0)) {
        editing::Refuse(&e.report, PARAMS_EDIT_INVALID) << "no file given";
    } else if (editing::Check(request, &e.rq, &e.report)) {
        e.src = editing::Source{
            editing::string_view(input->text != nullptr ? input->text : "",
                                 input->length),
            input->path != nullptr ? input->path : "<text>", input};
        editing::Run(&e, &edited);
    }
    editing::Finish(&e, &edited, result);
    return result->status;
}

extern "C" void params_edit_free(params_edit_result *result) {
    if (result == nullptr)
        return;
    params_free(result->text);
    params_free(result->message);
    params_free(result->file);
    *result = params_edit_result{};
}
