// SPDX-License-Identifier: MIT
//
// The language server's message layer on arbitrary client input. Input:
// byte 0 sets how the rest is cut before it reaches the frame reader (bits
// 0-5: pieces of 1 + that many bytes), bit 6 the position encoding (UTF-8
// when set), bit 7 whether diagnostics are published after each piece or
// only at the end; the rest is what a client writes, frames and all. The
// server is initialized first (includes not followed, so that no input
// reads this machine's files), so that documents and their requests are
// reached. Checked:
//   - nothing throws out of the server, and it never stops answering:
//     a request handed to it after the input (unless the input made it
//     exit) is answered;
//   - every message it sends is a JSON-RPC 2.0 object that serialises
//     (bytes that are not UTF-8 replaced), and a reply has an id (null
//     only for a message that was no request);
//   - every range it makes has its start at or before its end (those of
//     the client's diagnostics that a code action names are the client's).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp_framing.h"
#include "lsp_server.h"

namespace {

using json = nlohmann::json;

[[noreturn]] void Fail(const char *what, const json &m) {
    std::fprintf(
        stderr, "fuzz_lsp: %s: %s\n", what,
        m.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    std::abort();
}

// In a reply, the client's own diagnostics, which a code action names and
// which are the client's to get right, are not looked into.
void CheckRanges(const json &j, const json &message, bool in_reply) {
    if (j.is_object()) {
        const auto start = j.find("start"), end = j.find("end");
        if (start != j.end() && end != j.end() && start->is_object() &&
            end->is_object() && start->contains("line") &&
            end->contains("line")) {
            const auto a =
                std::make_pair(start->value("line", std::size_t{0}),
                               start->value("character", std::size_t{0}));
            const auto b =
                std::make_pair(end->value("line", std::size_t{0}),
                               end->value("character", std::size_t{0}));
            if (b < a)
                Fail("a range that ends before it starts", message);
        }
        for (const auto &[key, value] : j.items())
            if (!(in_reply && key == "diagnostics"))
                CheckRanges(value, message, in_reply);
    } else if (j.is_array()) {
        for (const json &value : j)
            CheckRanges(value, message, in_reply);
    }
}

void Check(const json &m) {
    if (!m.is_object() || m.value("jsonrpc", "") != "2.0")
        Fail("not JSON-RPC 2.0", m);
    if (!m.contains("method") && !m.contains("id"))
        Fail("a reply without an id", m);
    (void)m.dump(-1, ' ', false, json::error_handler_t::replace);
    CheckRanges(m, m, m.contains("id"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const unsigned settings = data[0];
    const std::size_t piece = (settings & 63u) + 1;
    const bool utf8 = (settings & 64u) != 0;
    const bool publish_each = (settings & 128u) != 0;
    const std::string_view input(reinterpret_cast<const char *>(data) + 1,
                                 size - 1);

    bool answered_last = false;
    params_lsp::Server server([&](const json &m) {
        Check(m);
        if (m.value("id", json()) == "fuzz-last")
            answered_last = true;
    });
    json caps = json::object();
    if (utf8)
        caps["general"]["positionEncodings"] = {"utf-8"};
    server.Handle(
        json{{"jsonrpc", "2.0"},
             {"id", 0},
             {"method", "initialize"},
             {"params",
              {{"capabilities", caps},
               {"initializationOptions", {{"followIncludes", false}}}}}}
            .dump());

    params_lsp::FrameReader reader(std::size_t{1} << 20);
    std::string body;
    const auto drain = [&] {
        std::vector<std::string> batch;
        while (reader.Next(&body) != params_lsp::FrameReader::Status::kNeedMore)
            if (!body.empty())
                batch.push_back(std::move(body));
        server.HandleBatch(std::move(batch));
        if (publish_each)
            server.PublishPending();
    };
    for (std::size_t at = 0; at < input.size() && !server.Exited();
         at += piece) {
        reader.Feed(input.substr(at, piece));
        drain();
    }
    server.PublishPending();
    if (server.Exited())
        return 0;
    server.Handle(
        json{{"jsonrpc", "2.0"}, {"id", "fuzz-last"}, {"method", "shutdown"}}
            .dump());
    if (!answered_last)
        Fail("no answer to the last request", json());
    return 0;
}
