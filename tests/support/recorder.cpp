// SPDX-License-Identifier: MIT
#include "support/recorder.h"

#include "host/debug.h"
#include "params/params.h"

namespace params_test {

namespace {
// The section and parameter callbacks get no user pointer, so they find their recorder here. There
// is one slot: a Recorder's constructor takes it and its destructor leaves it null, so recorders
// must not overlap.
Recorder *current = nullptr;
}

Recorder *CurrentRecorder() { return current; }

// The initializer saves the debug level before the body replaces it; the destructor puts it back.
Recorder::Recorder(int debug_level) : saved_level_(DEBUGLEVEL_CLASS[0]) {
    DEBUGLEVEL_CLASS[0] = debug_level;
    current = this;
    params_set_log_sink(&Recorder::Sink, this);
}

Recorder::~Recorder() {
    params_set_log_sink(nullptr, nullptr);
    DEBUGLEVEL_CLASS[0] = saved_level_;
    current = nullptr;
}

int Recorder::Parse(const std::string &path) {
    const int result = pm_process(path.c_str(), &Recorder::SectionCallback,
                                  &Recorder::ParameterCallback);
    events_.push_back("R " + std::to_string(result));
    return result;
}

std::string Recorder::Trace() const {
    std::string out;
    for (const auto &e : events_)
        out += e + "\n";
    return out;
}

int Recorder::SectionCallback(char *name) {
    Recorder *r = current;
    r->events_.push_back("S " + Escape(name));
    return r->on_section ? r->on_section(name) : 1;
}

int Recorder::ParameterCallback(char *name, char *value) {
    Recorder *r = current;
    r->events_.push_back("P " + Escape(name) + " " + Escape(value));
    return r->on_parameter ? r->on_parameter(name, value) : 1;
}

void Recorder::Sink(void *user, int level, const char *file, const char *func,
                    int, const char *text) {
    // Unlike the callbacks, the sink finds its recorder through the user pointer. Only messages
    // add to origins_, so its indexes count the "L" lines, not all of events_.
    auto *r = static_cast<Recorder *>(user);
    r->events_.push_back("L " + std::to_string(level) + " " + Escape(text));
    r->origins_.push_back(std::string(file) + ":" + func);
}

} // namespace params_test
