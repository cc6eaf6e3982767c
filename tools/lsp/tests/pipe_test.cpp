// SPDX-License-Identifier: MIT
// `params lsp` as an editor runs it: a child on two pipes. Its diagnostics
// against `params lint` on the same file, its exit statuses, and input
// that is no protocol at all.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "lsp_fixture.h"
#include "lsp_framing.h"

namespace {

using json = nlohmann::json;

// Owns one server process and the parent's ends of its two pipes. A test sends framed messages,
// reads replies in the order they come, and ends with Wait to get the exit status. A test that
// stops before Wait leaves the clean-up to the destructor.
class Child {
  public:
    // The first argument must be the path of the program, as execv does not search PATH. `in`
    // carries the test's bytes to the child and `out` carries the child's answers back; standard
    // error stays the test's own.
    explicit Child(const std::vector<std::string> &args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // If the child kept this write end of its own input, it would not see the end of input
            // after the parent's CloseInput.
            close(in[1]);
            close(out[0]);
            std::vector<char *> argv;
            // execv wants pointers to non-const char but leaves the strings alone. They belong to
            // `args`, which outlives the call.
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
            // copied from the test process, and Wait then gives 127.
            _exit(127);
        }
        // The parent drops the child's ends. With out[1] still open here, read would never report
        // the end of the output after the child has gone.
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    // A failed assertion can leave a test before Wait. The child is then killed and reaped here,
    // so neither a running process nor a zombie stays behind.
    ~Child() {
        CloseInput();
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(from_);
    }
    // A pipe may take only part of a large message, so the loop goes on from the first unwritten
    // byte. A failed assertion here returns from Write only; the calling test carries on.
    void Write(const std::string &bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                write(to_, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
    }
    void Send(const json &m) { Write(params_lsp::Frame(m.dump())); }
    void CloseInput() {
        if (to_ >= 0)
            close(to_);
        // Marks the end as closed, so the destructor's second call does not close a descriptor
        // number that may since belong to something else.
        to_ = -1;
    }
    // The next message, or null after 20 s or at the end of the output.
    json Next() {
        std::string body;
        for (;;) {
            // Buffered bytes come first: one read can bring several messages, and polling before
            // they are used up could wait for output that has already arrived.
            if (reader_.Next(&body) ==
                params_lsp::FrameReader::Status::kMessage)
                return json::parse(body);
            // The 20000 ms cover one wait, and each read that brings bytes starts a new one.
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                return nullptr;
            char buf[65536];
            const ssize_t n = read(from_, buf, sizeof buf);
            // Zero is the end of the output and a negative count is an error; both give a null
            // message.
            if (n <= 0)
                return nullptr;
            reader_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
        }
    }
    // Messages that do not match are dropped for good, so a test must ask for them in the order
    // the server sends them. A message without the key compares as null.
    json NextWith(const std::string &key, const json &value) {
        for (json m = Next(); !m.is_null(); m = Next())
            if (m.value(key, json()) == value)
                return m;
        return nullptr;
    }
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Once reaped, the process id may be reused, so the destructor must not signal it.
        waited_ = true;
        // A child ended by a signal gives -1, which no expected status equals.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    bool waited_ = false;
    params_lsp::FrameReader reader_;
};

// Each inner pair begins with a string, so the nested braces build a JSON object, not an array.
// Null params are sent as "params": null.
json Request(int id, const std::string &method, json params) {
    return {{"jsonrpc", "2.0"},
            {"id", id},
            {"method", method},
            {"params", std::move(params)}};
}
json Notification(const std::string &method, json params) {
    return {
        {"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// "FILE:LINE:COLUMN: LEVEL: TEXT [RULE]" of `params lint` on the file.
std::set<std::tuple<int, int, std::string>> LintOf(const std::string &file) {
    std::set<std::tuple<int, int, std::string>> out;
    FILE *p = popen(
        (std::string(PARAMS_COMMAND) + " lint '" + file + "'").c_str(), "r");
    char line[4096];
    // Read by hand: gcc 12's sanitizer builds reject <regex>'s inlined code.
    while (fgets(line, sizeof line, p) != nullptr) {
        const std::string text(line);
        const std::string head = file + ":";
        // Findings in the include begin with another path and are skipped, as the test also drops
        // them from the server's side.
        if (text.rfind(head, 0) != 0)
            continue;
        std::size_t at = head.size();
        std::size_t used = 0;
        // For "FILE:6:3: warning: ..." the row is 6 and `used` is 1. Adding 2 steps over the digit
        // and the colon, the column is 3, and `level` begins at ": warning: ".
        const int row = std::stoi(text.substr(at), &used);
        at += used + 1;
        const int column = std::stoi(text.substr(at), &used);
        const std::string level = text.substr(at + used);
        // The rule stands in the last pair of brackets; the message before it may hold brackets
        // too.
        const std::size_t open = text.rfind('[');
        const std::size_t close = text.rfind(']');
        if ((level.rfind(": error: ", 0) != 0 &&
             level.rfind(": warning: ", 0) != 0) ||
            open == std::string::npos || close == std::string::npos ||
            close < open)
            continue;
        // Lint counts lines and columns from 1, the protocol from 0.
        out.emplace(row - 1, column - 1,
                    text.substr(open + 1, close - open - 1));
    }
    pclose(p);
    return out;
}

TEST(LspPipe, SameDiagnosticsAsLintThenAnOrderlyExit) {
    params_lsp_test::Files files;
    const std::string uri = "file://" + files.main;
    Child server({PARAMS_COMMAND, "lsp"});
    // Only UTF-8 is offered, so the server's characters are byte offsets and can be compared with
    // lint's columns.
    server.Send(Request(
        1, "initialize",
        {{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}}));
    EXPECT_EQ(
        server.NextWith("id", 1)["result"]["capabilities"]["positionEncoding"],
        "utf-8");
    server.Send(Notification("initialized", json::object()));
    server.Send(Notification(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri}, {"version", 1}, {"text", params_lsp_test::kMain}}}}));
    const json d = server.NextWith("method", "textDocument/publishDiagnostics");
    ASSERT_FALSE(d.is_null());
    std::set<std::tuple<int, int, std::string>> got;
    // A finding inside the include is reported on the document's include line with "inc.conf:" in
    // its message. LintOf has no such entry, so it is left out.
    for (const json &x : d["params"]["diagnostics"])
        if (x["message"].get<std::string>().find("inc.conf:") ==
            std::string::npos)
            got.emplace(x["range"]["start"]["line"],
                        x["range"]["start"]["character"], x["code"]);
    // Without this, two empty sets would pass as equal.
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got, LintOf(files.main));
    server.Send(Request(2, "shutdown", nullptr));
    EXPECT_TRUE(server.NextWith("id", 2).contains("result"));
    server.Send(Notification("exit", nullptr));
    EXPECT_EQ(server.Wait(), 0);
}

// Both ways of stopping without a shutdown request, an exit notification and a closed input, must
// give status 1.
TEST(LspPipe, ExitWithoutShutdownAndTheInputsEnd) {
    {
        Child server({PARAMS_COMMAND, "lsp"});
        server.Send(Notification("exit", nullptr));
        EXPECT_EQ(server.Wait(), 1);
    }
    {
        Child server({PARAMS_COMMAND, "lsp"});
        server.CloseInput();
        EXPECT_EQ(server.Wait(), 1);
    }
}

TEST(LspPipe, GarbageNeverStopsIt) {
    Child server({PARAMS_COMMAND, "lsp"});
    // The first header takes exactly the five bytes {"a": as its body, so the next header begins
    // right after them. A length that is no number, empty headers and a well-framed array follow.
    server.Write("Content-Length: 5\r\n\r\n{\"a\":Content-Length: nope\r\n\r\n"
                 "\r\n\r\nContent-Length: 3\r\n\r\n[1]");
    server.Write(params_lsp::Frame("\xFF\xFE"));
    server.Send(Request(7, "initialize", {{"capabilities", json::object()}}));
    // Replies to the garbage may come first; NextWith passes over them to the one for id 7.
    const json reply = server.NextWith("id", 7);
    EXPECT_TRUE(reply.contains("result")) << reply.dump();
    server.Send(Request(8, "shutdown", nullptr));
    server.Send(Notification("exit", nullptr));
    EXPECT_EQ(server.Wait(), 0);
}

TEST(LspPipe, ALargeDocument) {
    // 8 MB of parameters, 1000 sections: opened, changed at its end, and
    // its diagnostics for the new version.
    std::string text;
    // The size is tested before each section, so the text passes 8 MiB by less than one section.
    for (int s = 0; text.size() < (8u << 20); ++s) {
        text += "[section " + std::to_string(s) + "]\n";
        for (int p = 0; p < 200; ++p)
            text += "  name " + std::to_string(p) + " = value " +
                    std::to_string(p) + "\n";
    }
    // The text ends with a newline, so the count of newlines is also the number, from 0, of the
    // empty last line where the change inserts.
    const std::size_t lines = std::count(text.begin(), text.end(), '\n');
    Child server({PARAMS_COMMAND, "lsp"});
    server.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
    server.Send(Notification("textDocument/didOpen",
                             {{"textDocument",
                               {{"uri", "file:///nonexistent/big.conf"},
                                {"version", 1},
                                {"text", text}}}}));
    // Sent without waiting for diagnostics of version 1. The first ones published must already be
    // for version 2, so the server has to let the waiting change go ahead.
    server.Send(Notification(
        "textDocument/didChange",
        {{"textDocument",
          {{"uri", "file:///nonexistent/big.conf"}, {"version", 2}}},
         {"contentChanges",
          {{{"range",
             {{"start", {{"line", lines}, {"character", 0}}},
              {"end", {{"line", lines}, {"character", 0}}}}},
            {"text", "[section 0]\n"}}}}}));
    const json d = server.NextWith("method", "textDocument/publishDiagnostics");
    ASSERT_FALSE(d.is_null());
    EXPECT_EQ(d["params"]["version"], 2);
    // The added header repeats the first section and has no parameters under it, so it is the only
    // finding.
    ASSERT_EQ(d["params"]["diagnostics"].size(), 1u);
    EXPECT_EQ(d["params"]["diagnostics"][0]["code"], "duplicate-section");
    EXPECT_EQ(d["params"]["diagnostics"][0]["range"]["start"]["line"], lines);
}

} // namespace
