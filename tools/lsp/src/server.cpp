// SPDX-License-Identifier: MIT
// The dispatcher: each message checked for its shape and the server's
// state (before initialize, after shutdown), routed to its feature, and
// answered or refused with the protocol's error codes.
#include "lsp_server.h"

#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include "document_store.h"
#include "json_message.h"
#include "lsp_features.h"

namespace params_lsp {

namespace {

// Takes batches of JSON-RPC bodies and answers them through the callbacks given to the
// constructor, with everything it remembers held in one State. HandleBatch parses the whole batch
// and collects cancels before HandleOne sends each message on to Request or Notification. Requests
// on documents go through a table of handlers, while notifications open, change and close
// documents and so affect which diagnostics are due. Those are sent later by PublishPending, which
// the caller repeats while HasPending is true and which gives way whenever new input waits.
enum ErrorCode {
    kParseError = -32700,
    kInvalidRequest = -32600,
    kMethodNotFound = -32601,
    kInvalidParams = -32602,
    kInternalError = -32603,
    kServerNotInitialized = -32002,
    kRequestCancelled = -32800,
};

// The id is null when the message could not be parsed or carried no usable id.
json ErrorReply(const json &id, int code, const std::string &message) {
    return {{"jsonrpc", "2.0"},
            {"id", id},
            {"error", {{"code", code}, {"message", message}}}};
}

json ResultReply(const json &id, json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

// A request's id is a number or a string.
bool IsId(const json &id) { return id.is_number_integer() || id.is_string(); }

using DocumentRequest = json (*)(Document &, const Settings &, const json &);

// Drops the params, which the outline does not need, to fit the one signature the table requires.
json SymbolsRequest(Document &doc, const Settings &s, const json &) {
    return DocumentSymbols(doc, s);
}
json FoldingRequest(Document &doc, const Settings &s, const json &) {
    return FoldingRanges(doc, s);
}

const std::map<std::string, DocumentRequest> &DocumentRequests() {
    // Built on the first call and shared from then on. A method missing here is answered with
    // kMethodNotFound, unless Request deals with it itself.
    static const std::map<std::string, DocumentRequest> table = {
        {"textDocument/hover", &Hover},
        {"textDocument/completion", &Completion},
        {"textDocument/definition", &Definition},
        {"textDocument/references", &References},
        {"textDocument/documentSymbol", &SymbolsRequest},
        {"textDocument/foldingRange", &FoldingRequest},
        {"textDocument/formatting", &Formatting},
        {"textDocument/rangeFormatting", &RangeFormatting},
        {"textDocument/codeAction", &CodeActions},
    };
    return table;
}

} // namespace

struct Server::State {
    Send send;
    InputWaiting waiting;
    SendText send_text;
    bool initialized = false;
    bool shut_down = false;
    bool exited = false;
    Settings settings;
    DocumentStore documents;
    // Ids cancelled within the current batch. They are kept as JSON, so the number 1 and the
    // string "1" stay different ids.
    std::set<json> cancelled;

    void HandleOne(json &message);
    void Request(const json &id, const std::string &method, const json &params);
    void Notification(const std::string &method, json &params);
    json Initialize(const json &params);
    // A null result alone is ambiguous: known tells a method that does not exist from a document
    // that is not open.
    json DocumentRequest(const std::string &method, const json &params,
                         bool *known);
    void Publish(Document &doc);
};

json Server::State::Initialize(const json &params) {
    // UTF-16 is the protocol's default and stays unless the client lists utf-8. Positions in both
    // directions are counted in this encoding, so it is settled before any document can be opened.
    settings.encoding = Encoding::kUtf16;
    const json *encodings = nullptr;
    if (params.is_object() && params.contains("capabilities")) {
        const json &caps = params["capabilities"];
        if (caps.is_object() && caps.contains("general") &&
            caps["general"].is_object() &&
            caps["general"].contains("positionEncodings"))
            encodings = &caps["general"]["positionEncodings"];
    }
    if (encodings != nullptr && encodings->is_array())
        for (const json &e : *encodings)
            if (e == "utf-8")
                settings.encoding = Encoding::kUtf8;
    if (params.is_object() && params.contains("initializationOptions")) {
        const json &o = params["initializationOptions"];
        // An option of the wrong type is passed over and the setting keeps its value; initialize
        // does not fail for it.
        if (o.is_object() && o.contains("schema") && o["schema"].is_string())
            settings.schema = o["schema"].get<std::string>();
        if (o.is_object() && o.contains("followIncludes") &&
            o["followIncludes"].is_boolean())
            settings.follow_includes = o["followIncludes"].get<bool>();
    }
    initialized = true;
    json caps = {
        {"positionEncoding",
         settings.encoding == Encoding::kUtf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
        {"hoverProvider", true},
        {"completionProvider", {{"triggerCharacters", {"[", "=", " "}}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"foldingRangeProvider", true},
        {"documentFormattingProvider", true},
        {"documentRangeFormattingProvider", true},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
    };
    return {
        {"capabilities", std::move(caps)},
        {"serverInfo", {{"name", "params"}, {"version", PARAMS_LSP_VERSION}}}};
}

json Server::State::DocumentRequest(const std::string &method,
                                    const json &params, bool *known) {
    // Looked up before the params are read, so an unknown method is reported as such even when its
    // params are malformed.
    const auto it = DocumentRequests().find(method);
    *known = it != DocumentRequests().end();
    if (!*known)
        return nullptr;
    // at() and get() throw on a missing or mistyped field; Request turns that into kInvalidParams.
    const std::string uri =
        params.at("textDocument").at("uri").get<std::string>();
    Document *doc = documents.Find(uri);
    if (doc == nullptr)
        return nullptr; // not open: nothing known of it
    return it->second(*doc, settings, params);
}

void Server::State::Request(const json &id, const std::string &method,
                            const json &params) {
    // Comes before the state checks, so a cancelled request gets this one reply whatever the
    // state. Erasing the id lets a later request in the batch use it again.
    if (cancelled.erase(id) != 0) {
        send(ErrorReply(id, kRequestCancelled, "cancelled"));
        return;
    }
    // Must precede the check below, which would refuse the very request that initializes. After
    // shutdown a second initialize still ends here, since initialized is not reset.
    if (method == "initialize") {
        if (initialized)
            send(ErrorReply(id, kInvalidRequest, "initialized already"));
        else
            send(ResultReply(id, Initialize(params)));
        return;
    }
    if (!initialized) {
        send(ErrorReply(id, kServerNotInitialized, "not initialized"));
        return;
    }
    if (shut_down) {
        send(ErrorReply(id, kInvalidRequest, "shut down"));
        return;
    }
    if (method == "shutdown") {
        // From here on requests are refused, notifications other than exit are dropped, no
        // diagnostics are published, and ExitCode gives 0.
        shut_down = true;
        send(ResultReply(id, nullptr));
        return;
    }
    // json::exception derives from std::exception, so it has to be caught first: a request without
    // textDocument is then answered with -32602 and not with -32603.
    try {
        bool known = false;
        json result = DocumentRequest(method, params, &known);
        if (known)
            send(ResultReply(id, std::move(result)));
        else
            send(ErrorReply(id, kMethodNotFound, "no method " + method));
    } catch (const json::exception &e) {
        send(ErrorReply(id, kInvalidParams, e.what()));
    } catch (const std::exception &e) {
        send(ErrorReply(id, kInternalError, e.what()));
    }
}

void Server::State::Publish(Document &doc) {
    std::string message;
    // Worked out on an earlier call and held back because input was waiting. The text has not
    // changed since, as a change resets it, so it goes out without a second validation.
    if (doc.unpublished) {
        message = std::move(*doc.unpublished);
        // Moving the string out leaves the optional engaged, so without the reset an emptied
        // message would be sent next time.
        doc.unpublished.reset();
    } else {
        try {
            message = DiagnosticsMessage(doc, settings);
        } catch (const std::exception &e) {
            // The document is not tried again until it changes. Were the flag left set, HasPending
            // would stay true and the server's loop would spin on the same failure.
            doc.needs_diagnostics = false;
            std::cerr << "params lsp: " << doc.uri << ": " << e.what() << '\n';
            return;
        }
        // What came in meanwhile may change the text: then these are
        // stale and never sent; if it does not, they are sent after it.
        if (waiting && waiting()) {
            // needs_diagnostics stays set, which is how PublishPending learns that nothing was
            // sent.
            doc.unpublished = std::move(message);
            return;
        }
    }
    doc.needs_diagnostics = false;
    // Sends the text as it stands when the caller can take it; parsing it back into JSON is only
    // the fallback.
    if (send_text)
        send_text(message);
    else
        send(json::parse(message));
}

void Server::State::Notification(const std::string &method, json &params) {
    // Honoured in any state, before initialize and after shutdown alike.
    if (method == "exit") {
        exited = true;
        return;
    }
    // A notification has no id to answer, so one that comes at the wrong time is dropped without a
    // reply.
    if (!initialized || shut_down)
        return;
    try {
        if (method == "textDocument/didOpen") {
            // Not const, so that the document's text can be moved out of the message and not
            // copied.
            json &d = params.at("textDocument");
            documents.Open(d.at("uri").get<std::string>(),
                           std::move(d.at("text").get_ref<std::string &>()),
                           d.value("version", std::int64_t{0}));
        } else if (method == "textDocument/didChange") {
            const json &d = params.at("textDocument");
            Document *doc = documents.Find(d.at("uri").get<std::string>());
            if (doc == nullptr)
                return;
            if (!documents.Change(*doc, params.at("contentChanges"),
                                  settings.encoding))
                std::cerr << "params lsp: " << doc->uri
                          << ": a change that is none, ignored\n";
            // Without a version from the client the count goes up by one.
            doc->version = d.value("version", doc->version + 1);
            doc->needs_diagnostics = true;
            doc->unpublished.reset(); // its version is gone
        } else if (method == "textDocument/didClose") {
            const std::string uri =
                params.at("textDocument").at("uri").get<std::string>();
            documents.Close(uri);
            // The empty list clears what the client still shows for the document, which will get
            // no further diagnostics once closed.
            send({{"jsonrpc", "2.0"},
                  {"method", "textDocument/publishDiagnostics"},
                  {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
        }
        // Others ($/setTrace, initialized, didSave, ...) need nothing.
    } catch (const json::exception &e) {
        std::cerr << "params lsp: " << method << ": " << e.what() << '\n';
    }
}

void Server::State::HandleOne(json &message) {
    if (!message.is_object() || message.value("jsonrpc", "") != "2.0") {
        send(
            ErrorReply(nullptr, kInvalidRequest, "not a JSON-RPC 2.0 message"));
        return;
    }
    const auto method = message.find("method");
    const auto id = message.find("id");
    if (method == message.end()) {
        // A response (to no request of ours) or nothing: ignored.
        if (id == message.end() ||
            (!message.contains("result") && !message.contains("error")))
            send(ErrorReply(id != message.end() && IsId(*id) ? *id : json(),
                            kInvalidRequest, "no method"));
        return;
    }
    // The id is echoed only if it is a number or a string; an id of null or an object is answered
    // with null.
    if (!method->is_string() || (id != message.end() && !IsId(*id))) {
        send(ErrorReply(id != message.end() && IsId(*id) ? *id : json(),
                        kInvalidRequest, "bad method or id"));
        return;
    }
    json params = json::object();
    // The key exists here, so operator[] inserts nothing and the iterators method and id stay
    // valid. Without params the empty object stands in.
    if (message.contains("params"))
        params = std::move(message["params"]);
    // The id alone decides: didOpen sent with an id goes to Request and is answered with
    // kMethodNotFound.
    if (id != message.end())
        Request(*id, method->get<std::string>(), params);
    else
        Notification(method->get<std::string>(), params);
}

Server::Server(Send send, InputWaiting waiting, SendText send_text)
    : state_(std::make_unique<State>()) {
    // waiting and send_text may be empty and are tested before use; send is called without a test
    // and must be set.
    state_->send = std::move(send);
    state_->waiting = std::move(waiting);
    state_->send_text = std::move(send_text);
}

Server::~Server() = default;

void Server::HandleBatch(std::vector<std::string> bodies) {
    std::vector<json> messages;
    messages.reserve(bodies.size());
    // A first pass over the whole batch, so that a cancel reaches a request that stands before it.
    // With request 7 followed by its cancel, 7 is already in cancelled when it is handled, and it
    // is answered with kRequestCancelled.
    for (std::string &body : bodies) {
        json m = ParseMessage(body);
        std::string().swap(body); // a large document's bytes held once
        if (m.is_discarded()) {
            state_->send(ErrorReply(nullptr, kParseError, "not JSON"));
            continue;
        }
        if (m.is_object() && m.value("method", json()) == "$/cancelRequest" &&
            m.contains("params") && m["params"].is_object() &&
            m["params"].contains("id") && IsId(m["params"]["id"]))
            state_->cancelled.insert(m["params"]["id"]);
        messages.push_back(std::move(m));
    }
    // Messages after an exit in the same batch are not handled.
    for (json &m : messages)
        if (!state_->exited)
            state_->HandleOne(m);
    // A cancel for a request answered before it came is void.
    state_->cancelled.clear();
}

// True when nothing is left to publish, false when it stopped early and should be called again
// after the input is handled.
bool Server::PublishPending() {
    if (state_->shut_down)
        return true; // the client no longer listens
    for (auto &[uri, doc] : state_->documents.All()) {
        if (!doc.needs_diagnostics)
            continue;
        // Asked before each document, so that no validation is begun while input waits that might
        // make it useless.
        if (state_->waiting && state_->waiting())
            return false;
        state_->Publish(doc);
        if (doc.needs_diagnostics)
            return false; // superseded, perhaps
    }
    return true;
}

bool Server::HasPending() const {
    if (state_->shut_down)
        return false;
    for (const auto &[uri, doc] : state_->documents.All())
        if (doc.needs_diagnostics)
            return true;
    return false;
}

bool Server::Exited() const { return state_->exited; }

// An exit or an end of input without a shutdown before it counts as a failure.
int Server::ExitCode() const { return state_->shut_down ? 0 : 1; }

} // namespace params_lsp
