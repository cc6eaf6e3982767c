// SPDX-License-Identifier: MIT
// params set, unset and remove-section: one edit of one file, every byte
// but the edited item's unchanged, written so that a crash or a full disk
// leaves the old file whole, and never two at once on one file.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "command.h"
#include "file_edit.h"
#include "params/edit.h"

namespace params_cli {

namespace {

void Error(const std::string &where, const std::string &what) {
    std::fflush(stdout);
    std::cerr << where << ": error: " << what << '\n';
}

// The place a refusal names: the file and line it gives, or the file.
std::string Where(const params_edit_result &r, const std::string &file) {
    std::string where = r.file != nullptr ? r.file : file;
    if (r.line != 0)
        where += ":" + std::to_string(r.line);
    return where;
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
int NotDone(const params_edit_result &r, const EditRequest &request) {
    const std::string message =
        r.message != nullptr ? r.message : "out of memory";
    if (r.status == PARAMS_EDIT_NOTHING_TO_DO) {
        // Unsetting what is not there is the one "not found"; a value that
        // is already as asked is done.
        const bool missing = request.kind == PARAMS_EDIT_UNSET ||
                             request.kind == PARAMS_EDIT_UNSET_ALL ||
                             request.kind == PARAMS_EDIT_REMOVE_SECTION;
        if (missing)
            Error(Where(r, request.file), message);
        return missing ? kExitNotFound : kExitFound;
    }
    Error(Where(r, request.file), message);
    return r.refusal == PARAMS_EDIT_UNPARSED ? kExitUnreadable : kExitRefused;
}

bool TooLarge(const std::string &bytes, const EditRequest &request) {
    return bytes.size() > MaxFileSize(request.read);
}

// Standard input to standard output: nothing to lock or replace.
int EditStream(const EditRequest &request) {
    const std::string before((std::istreambuf_iterator<char>(std::cin)),
                             std::istreambuf_iterator<char>());
    if (TooLarge(before, request)) {
        Error("-", "File too large");
        return kExitUnreadable;
    }
    const Edited edited(before, request);
    const params_edit_result &r = edited.result();
    if (r.status == PARAMS_EDIT_REFUSED)
        return NotDone(r, request);
    const std::string after =
        r.status == PARAMS_EDIT_DONE ? edited.text() : before;
    std::cout << (request.dry_run ? UnifiedDiff("-", before, after) : after);
    std::cout.flush();
    return r.status == PARAMS_EDIT_DONE ? kExitFound : NotDone(r, request);
}

} // namespace

int RunEdit(const EditRequest &request) {
    if (request.file == "-")
        return EditStream(request);
    LockedFile file;
    std::string error;
    if (!file.Open(request.file, &error)) {
        Error("params", error);
        return kExitUnreadable;
    }
    if (TooLarge(file.bytes(), request)) {
        Error(request.file, "File too large");
        return kExitUnreadable;
    }
    const Edited edited(file.bytes(), request);
    const params_edit_result &r = edited.result();
    if (r.status != PARAMS_EDIT_DONE)
        return NotDone(r, request);
    if (request.dry_run) {
        std::cout << UnifiedDiff(request.file, file.bytes(), edited.text());
        return kExitFound;
    }
    if (!ReplaceFile(request.file, edited.text(), file.status(), &error)) {
        Error("params", error);
        return kExitRefused;
    }
    return kExitFound;
}

} // namespace params_cli
