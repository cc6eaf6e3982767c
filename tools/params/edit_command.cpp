// SPDX-License-Identifier: MIT
// params set, unset and remove-section: one edit of one file, every byte
// but the edited item's unchanged, written so that a crash or a full disk
// leaves the old file whole, and never two at once on one file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "command.h"
#include "file_edit.h"
#include "file_write.h"
#include "params/edit.h"
#include "parser_diagnostic.h"
#include "present.h"
#include "read_files.h"
#include "unified_diff.h"

namespace params_cli {

namespace {

// Nothing to unset or remove: no fault, but said, as a note.
void Note(const params_edit_result &r, const std::string &file,
          const std::string &text) {
    params_tools::Diagnostic d;
    d.file = r.file != nullptr ? r.file : file;
    d.line = r.line;
    d.level = params_tools::Level::kNote;
    d.text = text;
    params_tools::PrintDiagnostic(stderr, d);
}

// A refusal at the place it names: the file and line it gives, or the file.
void Refused(const params_edit_result &r, const std::string &file,
             const std::string &text) {
    PrintError(r.file != nullptr ? r.file : file, r.line, text);
}

// A file that does not parse to its end: its errors as get shows them,
// read the same way, includes too; false when that parse had none to
// show. The file is read again by its name (it is locked, so these are
// the bytes edited), since an include loop is found by the files open:
// bytes read as a text would meet it one include later than get does.
bool ShowUnparsed(const std::string &bytes, const EditRequest &request) {
    params::options o = params::record_options();
    o.follow_includes = request.read.follow_includes;
    o.max_file_size = MaxFileSize(request.read);
    // Standard input's relative includes resolve from the working
    // directory, as the edit resolved them.
    const params::source in = request.file == "-" ? params::text(bytes, "-")
                                                  : params::file(request.file);
    return ShowErrors(params::record(in, o)) > 0;
}

// Holds the edit's result, released however the run ends.
class Edited {
  public:
    Edited(const std::string &bytes, const EditRequest &request) {
        params_edit_input in{};
        in.text = bytes.data();
        in.length = bytes.size();
        in.path = request.file == "-" ? nullptr : request.file.c_str();
        in.ignore_includes = request.read.follow_includes ? 0 : 1;
        in.max_file_size = MaxFileSize(request.read);
        params_edit_request rq{};
        rq.kind = request.kind;
        rq.section = request.section.data();
        rq.section_length = request.section.size();
        rq.name = request.name.data();
        rq.name_length = request.name.size();
        rq.value = request.value.data();
        rq.value_length = request.value.size();
        rq.ignore_case = request.ignore_case ? 1 : 0;
        params_edit(&in, &rq, &result_);
    }
    ~Edited() { params_edit_free(&result_); }
    Edited(const Edited &) = delete;
    Edited &operator=(const Edited &) = delete;

    const params_edit_result &result() const { return result_; }
    std::string text() const {
        return std::string(result_.text, result_.length);
    }

  private:
    params_edit_result result_{};
};

// The exit status of an edit that was not done, after saying why.
int NotDone(const params_edit_result &r, const std::string &bytes,
            const EditRequest &request) {
    const std::string message =
        r.message != nullptr ? r.message : "out of memory";
    if (r.status == PARAMS_EDIT_NOTHING_TO_DO) {
        // Unsetting what is not there is the one "not found"; a value that
        // is already as asked is done.
        const bool missing = request.kind == PARAMS_EDIT_UNSET ||
                             request.kind == PARAMS_EDIT_UNSET_ALL ||
                             request.kind == PARAMS_EDIT_REMOVE_SECTION;
        if (missing)
            Note(r, request.file, message);
        return missing ? kExitNotFound : kExitFound;
    }
    if (r.refusal == PARAMS_EDIT_UNPARSED) {
        if (!ShowUnparsed(bytes, request))
            Refused(r, request.file, message);
        return kExitUnreadable;
    }
    Refused(r, request.file, message);
    return kExitRefused;
}

// The dry run's diff, in colour when --color asks for it.
std::string DryRunDiff(const EditRequest &request, const std::string &before,
                       const std::string &after) {
    const bool colour = params_tools::UseColour(
        request.color, isatty(STDOUT_FILENO) != 0, std::getenv("NO_COLOR"));
    return UnifiedDiff(request.file, before, after, colour);
}

// Standard input to standard output: nothing to lock or replace. A read
// that fails (standard input a directory, or closed) or goes past
// --max-size writes nothing.
int EditStream(const EditRequest &request) {
    std::string before;
    if (!ReadBounded(STDIN_FILENO, MaxFileSize(request.read), &before)) {
        params_tools::PrintDiagnostic(stderr,
                                      params_tools::CannotOpen("-", errno));
        return kExitUnreadable;
    }
    const Edited edited(before, request);
    const params_edit_result &r = edited.result();
    if (r.status == PARAMS_EDIT_REFUSED)
        return NotDone(r, before, request);
    const std::string after =
        r.status == PARAMS_EDIT_DONE ? edited.text() : before;
    std::cout << (request.dry_run ? DryRunDiff(request, before, after) : after);
    std::cout.flush();
    return r.status == PARAMS_EDIT_DONE ? kExitFound
                                        : NotDone(r, before, request);
}

// How many times an edit starts again from the new bytes when a writer
// that does not lock changed the file while it was edited.
constexpr int kEditAttempts = 3;

// The edit of a locked file written back; started again from the file's
// new bytes when another writer changed it meanwhile, and refused once
// that has happened kEditAttempts times.
int EditAndWrite(const EditRequest &request, const std::string &target,
                 LockedFile *file) {
    for (int attempt = 1;; ++attempt) {
        const Edited edited(file->bytes(), request);
        const params_edit_result &r = edited.result();
        if (r.status != PARAMS_EDIT_DONE)
            return NotDone(r, file->bytes(), request);
        bool changed = false;
        const int status = WriteBack(request.file, target, edited.text(), *file,
                                     request.in_place, &changed);
        if (!changed)
            return status;
        int error = 0;
        if (attempt == kEditAttempts ||
            !file->Reread(MaxFileSize(request.read), &error)) {
            PrintError(request.file, 0,
                       error != 0 ? std::strerror(error) : kChangedMeanwhile);
            return kExitRefused;
        }
    }
}

} // namespace

int RunEdit(const EditRequest &request) {
    if (request.file == "-")
        return EditStream(request);
    std::string target;
    LockedFile file;
    if (const int status = OpenToRewrite(
            request.file, request.follow_links, MaxFileSize(request.read),
            request.lock_timeout, "an edit", &target, &file))
        return status;
    if (!request.dry_run)
        return EditAndWrite(request, target, &file);
    const Edited edited(file.bytes(), request);
    const params_edit_result &r = edited.result();
    if (r.status != PARAMS_EDIT_DONE)
        return NotDone(r, file.bytes(), request);
    // A dry run shows what the edit would do, its refusal too.
    if (const int refused =
            RefuseSplittingLinks(request.file, file, request.in_place))
        return refused;
    std::cout << DryRunDiff(request, file.bytes(), edited.text());
    return kExitFound;
}

} // namespace params_cli
