// SPDX-License-Identifier: MIT
// The language server's protocol side: JSON-RPC messages in, messages out
// through a callback, with no I/O of its own, so that tests and the fuzz
// target drive it in process. RunServer (transport.h) puts it on stdio.
//
//   params_lsp::Server server([](const nlohmann::json &m) { send(m); });
//   server.HandleBatch({body1, body2}); // as they came, in order
//   server.PublishPending();           // when no more input waits
#ifndef PARAMS_LSP_SERVER_H
#define PARAMS_LSP_SERVER_H

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace params_lsp {

class Server {
  public:
    using Send = std::function<void(const nlohmann::json &)>;
    // Whether more input waits (the transport's queue): a validation then
    // gives way, as the next message may supersede it.
    using InputWaiting = std::function<bool()>;
    // A message already written as JSON text (a large document's
    // diagnostics, built one by one rather than held whole); without it,
    // such a message is read back and handed to `send`.
    using SendText = std::function<void(const std::string &)>;

    explicit Server(Send send, InputWaiting waiting = nullptr,
                    SendText send_text = nullptr);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Messages in the order they came. A $/cancelRequest among them
    // cancels the requests it names that have not yet been answered.
    void HandleBatch(std::vector<std::string> bodies);
    void Handle(std::string body) {
        std::vector<std::string> one;
        one.push_back(std::move(body));
        HandleBatch(std::move(one));
    }

    // Publishes the diagnostics of every document changed since, newest
    // text only; stops early (false) when input is waiting.
    bool PublishPending();
    bool HasPending() const;

    bool Exited() const;
    int ExitCode() const; // 0 after shutdown, else 1

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace params_lsp

#endif // PARAMS_LSP_SERVER_H
