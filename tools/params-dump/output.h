/* SPDX-License-Identifier: MIT */
// Where the parse of each file goes: one Output per run, fed in file order.
#ifndef PARAMS_DUMP_OUTPUT_H
#define PARAMS_DUMP_OUTPUT_H

#include <cstdio>
#include <memory>
#include <string_view>

namespace params_dump {

// The base class prints nothing (it serves --quiet). The views passed in
// are only valid during the call: an output that keeps them copies them.
class Output {
  public:
    virtual ~Output() = default;

    // True when log messages belong in this output's own stream; otherwise
    // they go to standard error in the log's own format.
    virtual bool TakesMessages() const { return false; }

    virtual void BeginFile(std::string_view /*path*/) {}
    virtual void Section(std::string_view /*name*/) {}
    virtual void Parameter(std::string_view /*name*/,
                           std::string_view /*value*/) {}
    virtual void Message(int /*level*/, std::string_view /*text*/) {}
    // The result of one pm_process call, nested ones included, as it
    // returns.
    virtual void Result(int /*result*/) {}
    // `ok`: the file and everything it included parsed.
    virtual void EndFile(bool /*ok*/) {}
    // After the last file: writes what is still held.
    virtual void Finish() {}
};

// `several_files`: each file's listing gets a "# PATH" comment line.
std::unique_ptr<Output> MakeIniOutput(std::FILE *out, bool several_files);
std::unique_ptr<Output> MakeJsonOutput(std::FILE *out);
std::unique_ptr<Output> MakeEventsOutput(std::FILE *out);

} // namespace params_dump

#endif // PARAMS_DUMP_OUTPUT_H
