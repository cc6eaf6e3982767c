/* SPDX-License-Identifier: MIT */
// Where the parse of each file goes: one Output per run, fed in file order.
#ifndef PARAMS_DUMP_OUTPUT_H
#define PARAMS_DUMP_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

#include "params/params.h"

namespace params_dump {

// A message of the parse: the library's, or one of the tool's own (a NUL
// byte that ended a file early). The views are valid during the call only.
struct Message {
    int level;             // 0 an error, 1 a warning, higher a note
    std::string_view text; // whole: "params:Func() - BODY\n" as the log
                           // gets it, or the tool's "params-dump: BODY\n"
    std::string_view body; // the text after that prefix, newline kept
    std::string_view func; // the reporting function; empty for the tool's
    std::string_view file; // the file it is about; empty when not known
    size_t line;           // its line, or 0: the file as a whole (or not
                           // known)
    size_t column;         // its column, or 0 when not known
    // One of the messages that a pm_process() parse of the same files
    // would log; not so a refused include's or one of the tool's own.
    bool traced;
};

// The base class prints nothing (it serves --quiet). The views passed in
// are only valid during the call: an output that keeps them copies them.
// `where` is null unless the run asked the parser for locations.
class Output {
  public:
    virtual ~Output() = default;

    virtual void BeginFile(std::string_view /*path*/) {}
    virtual void Section(std::string_view /*name*/,
                         const params_location * /*where*/) {}
    virtual void Parameter(std::string_view /*name*/,
                           std::string_view /*value*/,
                           const params_location * /*where*/) {}
    // True when the message belongs in this output's own stream in place
    // of standard error; false sends it to standard error as well.
    virtual bool TakeMessage(const Message & /*message*/) { return false; }
    // The result of each file's own parse, nested ones included, as
    // pm_process() would return it for that file.
    virtual void Result(int /*result*/) {}
    // `ok`: the file and everything it included parsed.
    virtual void EndFile(bool /*ok*/) {}
    // After the last file: writes what is still held.
    virtual void Finish() {}
};

// `several_files`: each file's listing gets a "# PATH" comment line.
std::unique_ptr<Output> MakeIniOutput(std::FILE *out, bool several_files);
std::unique_ptr<Output> MakeJsonOutput(std::FILE *out);
// `locations`: each S, P and L line ends in where its item stands.
std::unique_ptr<Output> MakeEventsOutput(std::FILE *out, bool locations);

} // namespace params_dump

#endif // PARAMS_DUMP_OUTPUT_H
