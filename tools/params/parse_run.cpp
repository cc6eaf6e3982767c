// SPDX-License-Identifier: MIT
#include "parse_run.h"

#include <exception>
#include <map>

namespace params_lint {

namespace {

// Tells the files of a parse apart by their display name's pointer: the
// library keeps one string per open file for as long as it is open, and a
// file's event comes when it closes, so a pointer seen again after that is
// a new reading.
class Recorder {
  public:
    explicit Recorder(ParseRun *run) : run_(run) {}

    void Section(const char *name, const params_location &at) {
        Item item = NewItem(Item::Kind::kSection, name, at);
        section_ = name;
        after_header_ = true;
        FileOf(at.file).items.push_back(std::move(item));
    }

    void Parameter(const char *name, const params_location &at) {
        Item item = NewItem(Item::Kind::kParameter, name, at);
        item.section = section_;
        item.after_header = after_header_;
        FileOf(at.file).items.push_back(std::move(item));
    }

    void Message(const params_message &m) {
        run_->messages.push_back(
            ParseMessage{m.level, m.func, m.body, m.file, m.line, m.column});
    }

    void FileDone(const params_file_event &e) {
        ParsedFile &file = FileOf(e.file);
        file.depth = e.depth;
        file.opened = e.result != PARAMS_CANNOT_OPEN;
        file.stop = e.stop;
        open_.erase(e.file);
    }

    // The first exception that a handler caught, to be rethrown once the
    // parser has returned.
    std::exception_ptr error;

  private:
    static Item NewItem(Item::Kind kind, const char *name,
                        const params_location &at) {
        Item item;
        item.kind = kind;
        item.name = name;
        item.line = at.line;
        item.column = at.column;
        item.offset = at.offset;
        item.length = at.length;
        return item;
    }

    ParsedFile &FileOf(const char *name) {
        const auto it = open_.find(name);
        if (it != open_.end())
            return run_->files[it->second];
        run_->files.push_back(ParsedFile{});
        run_->files.back().name = name;
        open_.emplace(name, run_->files.size() - 1);
        return run_->files.back();
    }

    ParseRun *run_;
    std::map<const char *, std::size_t> open_;
    std::string section_;
    bool after_header_ = false;
};

// The handlers run inside the C parser: nothing may unwind through it.
template <class F> int Guarded(Recorder *r, F &&f) {
    if (r->error)
        return 0;
    try {
        f();
        return 1;
    } catch (...) {
        r->error = std::current_exception();
        return 0;
    }
}

int OnSection(void *user, char *name, const params_location *at) {
    auto *r = static_cast<Recorder *>(user);
    return Guarded(r, [&] { r->Section(name, *at); });
}

int OnParameter(void *user, char *name, char *, const params_location *at) {
    auto *r = static_cast<Recorder *>(user);
    return Guarded(r, [&] { r->Parameter(name, *at); });
}

void OnMessage(void *user, const params_message *m) {
    auto *r = static_cast<Recorder *>(user);
    Guarded(r, [&] { r->Message(*m); });
}

void OnFile(void *user, const params_file_event *e) {
    auto *r = static_cast<Recorder *>(user);
    Guarded(r, [&] { r->FileDone(*e); });
}

} // namespace

ParseRun RunParse(const ParseInput &in) {
    ParseRun run;
    Recorder recorder(&run);
    params_options o{};
    o.user = &recorder;
    o.on_section = OnSection;
    o.on_parameter = OnParameter;
    o.on_message = OnMessage;
    o.on_file = OnFile;
    if (in.text) {
        o.text = in.text->data();
        o.length = in.text->size();
        o.name = in.name.c_str();
    } else {
        o.path = in.path.c_str();
    }
    o.locations = 1;
    // Level 1 shows every skipped line whatever the process-wide level; the
    // progress messages (level 3) tell nothing a lint can use.
    o.own_level = 1;
    o.level = 1;
    o.ignore_includes = in.follow_includes ? 0 : 1;
    o.max_file_size = in.max_file_size;
    run.result = params_parse(&o, nullptr);
    if (recorder.error)
        std::rethrow_exception(recorder.error);
    return run;
}

} // namespace params_lint
