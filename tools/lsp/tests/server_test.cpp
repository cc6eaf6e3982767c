// SPDX-License-Identifier: MIT
// The server in process: each feature on the fixture's files, position
// encodings, incremental edits, superseded validations and the protocol's
// errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "document_store.h"
#include "format_layout.h"
#include "lint.h"
#include "lsp_fixture.h"
#include "lsp_server.h"
#include "schema_use.h"

namespace params_lsp {
namespace {

using json = nlohmann::json;
using params_lsp_test::Files;

// Without the schema layer the schema's findings, words and names are
// not there, and the rest is the same.
const bool kSchemas = params_cli::HaveSchemaSupport();

// Runs a Server without pipes or framing. Handle gets a message's JSON text and puts its replies
// in `out` before it returns, so a test can look at them at once. Diagnostics are different: they
// wait for PublishPending. gtest builds a new fixture for each test, so no document or id carries
// over.
class ServerTest : public ::testing::Test {
  protected:
    Files files;
    // Initialised from files.main, so it must stay declared after `files`.
    std::string uri = UriOfPath(files.main);
    // Keeps every message the server has sent during the test, in order. Published and the
    // protocol tests depend on that order.
    std::vector<json> out;
    // The server's second callback returns this flag. A test sets it to act as if more input had
    // arrived during a validation.
    bool input_waiting = false;
    Server server{[this](const json &m) { out.push_back(m); },
                  [this] { return input_waiting; }};
    int next_id = 1;

    // A notification has no id and gets no reply, so its effect shows only in later results or
    // published messages.
    void Notify(const std::string &method, json params) {
        server.Handle(json{{"jsonrpc", "2.0"},
                           {"method", method},
                           {"params", std::move(params)}}
                          .dump());
    }
    // The reply to one request.
    json Call(const std::string &method, json params = json::object()) {
        // Ids are not reused within a test, so a search from the start of `out` cannot find an
        // earlier request's reply. Notifications have no id and compare as null.
        const int id = next_id++;
        server.Handle(json{{"jsonrpc", "2.0"},
                           {"id", id},
                           {"method", method},
                           {"params", std::move(params)}}
                          .dump());
        for (const json &m : out)
            if (m.value("id", json()) == id)
                return m;
        ADD_FAILURE() << "no reply to " << method;
        return nullptr;
    }
    // A null result is a valid answer, as for a hover on a comment or for shutdown. The check is
    // therefore that the key is there, not that it has a value.
    json Result(const std::string &method, json params) {
        const json reply = Call(method, std::move(params));
        EXPECT_TRUE(reply.contains("result")) << reply.dump();
        return reply.value("result", json());
    }
    // With `utf8` both encodings are offered and the server must choose UTF-8. Otherwise the
    // client names none and the server must fall back to UTF-16, so positions in most tests count
    // UTF-16 units.
    void Initialize(bool utf8) {
        json caps = json::object();
        if (utf8)
            caps["general"]["positionEncodings"] = {"utf-8", "utf-16"};
        const json r = Result("initialize", {{"capabilities", caps}});
        EXPECT_EQ(r["capabilities"]["positionEncoding"],
                  utf8 ? "utf-8" : "utf-16");
        Notify("initialized", json::object());
    }
    // The diagnostics last published for the document.
    json Published() {
        // Searches from the end, so that after several rounds the newest diagnostics win. Those
        // for other files are passed over, and null means that none were sent.
        for (auto it = out.rbegin(); it != out.rend(); ++it)
            if (it->value("method", "") == "textDocument/publishDiagnostics" &&
                (*it)["params"]["uri"] == uri)
                return (*it)["params"];
        return nullptr;
    }
    // The default text is the same as main.conf on disk, so its findings can be compared with a
    // lint of that file. didOpen alone publishes nothing; PublishPending does the validation.
    json Open(const std::string &text = params_lsp_test::kMain) {
        Notify("textDocument/didOpen", {{"textDocument",
                                         {{"uri", uri},
                                          {"languageId", "ini"},
                                          {"version", 1},
                                          {"text", text}}}});
        server.PublishPending();
        return Published();
    }
    // Both numbers count from 0, and `character` is in the encoding agreed in Initialize.
    json At(std::size_t line, std::size_t character) {
        return {{"textDocument", {{"uri", uri}}},
                {"position", {{"line", line}, {"character", character}}}};
    }
};

// The codes of the diagnostics on each line.
std::multiset<std::pair<std::size_t, std::string>> Codes(const json &d) {
    // A multiset, so that a finding reported twice on one line is counted twice and fails a test
    // that expects one.
    std::multiset<std::pair<std::size_t, std::string>> out;
    for (const json &x : d["diagnostics"])
        out.emplace(x["range"]["start"]["line"], x["code"]);
    return out;
}

TEST_F(ServerTest, DiagnosticsAreTheLintsAtTheSamePlaces) {
    Initialize(/*utf8=*/true);
    const json d = Open();
    ASSERT_TRUE(d.is_object());
    EXPECT_EQ(d["version"], 1);
    // What `params lint` finds, with the schema's findings.
    params_cli::LintReport lint = params_cli::Lint(
        params_cli::LintInput::File(files.main), params_cli::RuleSet());
    // Places are compared as multisets too, so a finding that is missing, moved or doubled shows
    // up. UTF-8 was chosen above to make characters equal lint's byte columns.
    std::multiset<std::pair<std::size_t, std::size_t>> expected, got;
    // Lint gives an include's finding its own file and line, while the server moves it to the
    // document's include line. Both loops leave such findings out.
    for (const params_cli::Problem &p : lint.problems)
        if (p.where.file == files.main)
            expected.emplace(p.where.line - 1, p.where.column - 1);
    for (const json &x : d["diagnostics"]) {
        EXPECT_EQ(x["source"], "params");
        // This lint run is given no schema, so the server's "schema-" findings have no partner in
        // `expected`.
        if (x["code"].get<std::string>().rfind("schema-", 0) != 0 &&
            x["message"].get<std::string>().find("inc.conf") ==
                std::string::npos)
            got.emplace(x["range"]["start"]["line"],
                        x["range"]["start"]["character"]);
    }
    EXPECT_EQ(got, expected);
    const auto codes = Codes(d);
    for (const auto &want : std::vector<std::pair<std::size_t, std::string>>{
             {5, "schema-unknown-name"},
             {6, "duplicate-name"},
             {7, "schema-enum"},
             {8, "name-blanks-changed"},
             {11, "duplicate-section"},
             {12, "duplicate-name"}}) // the include's, on its line
        EXPECT_EQ(codes.count(want),
                  kSchemas || want.second.rfind("schema-", 0) != 0 ? 1u : 0u)
            << want.first << " " << want.second;
}

TEST_F(ServerTest, RelatedInformationPointsAtTheOtherPlace) {
    Initialize(true);
    const json d = Open();
    bool duplicate = false, included = false;
    for (const json &x : d["diagnostics"]) {
        if (x["code"] == "duplicate-name" && x["range"]["start"]["line"] == 6) {
            duplicate = true;
            EXPECT_EQ(x["relatedInformation"][0]["location"]["range"]["start"]
                       ["line"],
                      8);
        }
        if (x["code"] == "duplicate-name" &&
            x["range"]["start"]["line"] == 12) {
            included = true;
            const json &at = x["relatedInformation"][0]["location"];
            EXPECT_EQ(at["uri"], UriOfPath(files.dir.Path("inc.conf")));
            EXPECT_EQ(at["range"]["start"]["line"], 1);
        }
    }
    // The checks above sit inside conditions; these flags make the test fail if neither finding
    // came.
    EXPECT_TRUE(duplicate);
    EXPECT_TRUE(included);
}

TEST_F(ServerTest, ColumnsInUtf16AndUtf8OnANonAsciiLine) {
    // "  server string = été 😀 \" : the value's blank before the
    // backslash, after é (2 bytes, 1 unit), t, é, a blank and 😀 (4 bytes,
    // 2 UTF-16 units).
    const std::string text =
        "[global]\nx = \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 y\n";
    TextLines lines(text);
    // Before y on its line stand "x = " with 4 bytes, "été" with 5, a blank, the emoji with 4 and
    // a blank, so y_byte is 15. FromPlace takes a line and column from 1, hence 2 and y_byte + 1.
    const std::size_t y_byte = text.find('y') - lines.LibraryStart(1);
    const Position u16 = lines.FromPlace(text, 2, y_byte + 1, Encoding::kUtf16);
    const Position u8 = lines.FromPlace(text, 2, y_byte + 1, Encoding::kUtf8);
    // The same stretch in UTF-16 is 4 units for "x = ", 4 for "été " and 3 for the emoji's pair
    // and the blank, 11 in all.
    EXPECT_EQ(u16.character, 4u + 4u + 3u);
    EXPECT_EQ(u8.character, y_byte);
    EXPECT_EQ(lines.Offset(text, u16, Encoding::kUtf16), text.find('y'));
    EXPECT_EQ(lines.Offset(text, u8, Encoding::kUtf8), text.find('y'));
    // Inside the surrogate pair: the character's start.
    EXPECT_EQ(lines.Offset(text, Position{1, 9}, Encoding::kUtf16),
              text.find('\xF0'));
}

// The library ends a line at a newline only; the protocol at a lone CR too.
// Each row: a library place (line, byte column from 1) and the protocol
// position it must become, in a text with a lone CR and a CR LF.
TEST(TextLines, ALoneCarriageReturnEndsAProtocolLine) {
    const std::string text = "[a]\nnote = old\rnew\r\nport = 1\n";
    const TextLines lines(text);
    EXPECT_EQ(lines.Count(), 5u); // "[a]", "note = old", "new", "port = 1", ""
    // The library sees "note = old" and "new" as one line, so it counts one line fewer than the
    // protocol.
    EXPECT_EQ(lines.LibraryCount(), 4u);
    EXPECT_EQ(lines.Line(text, 1), "note = old");
    EXPECT_EQ(lines.Line(text, 2), "new");
    struct Row {
        std::size_t line, column, want_line, want_character;
    };
    for (const Row &r : {Row{1, 1, 0, 0}, Row{2, 1, 1, 0}, Row{2, 8, 1, 7},
                         Row{2, 13, 2, 1}, Row{3, 1, 3, 0}, Row{3, 8, 3, 7}}) {
        const Position p =
            lines.FromPlace(text, r.line, r.column, Encoding::kUtf16);
        EXPECT_EQ(p.line, r.want_line) << r.line << ":" << r.column;
        EXPECT_EQ(p.character, r.want_character) << r.line << ":" << r.column;
    }
    EXPECT_EQ(lines.Offset(text, Position{2, 1}, Encoding::kUtf8),
              text.find("ew"));
    EXPECT_EQ(lines.PositionOf(text, text.find("port"), Encoding::kUtf8).line,
              3u);
}

TEST_F(ServerTest, DiagnosticColumnsFollowTheEncoding) {
    // A finding after non-ASCII bytes on its line: text after a header's
    // "]" that holds é.
    const std::string text = "[\xC3\xA9t\xC3\xA9] trailing\nx = 1\n";
    // The encoding is agreed in initialize, so each round needs its own server. It shares the
    // fixture's `out`, which lets Published find its diagnostics.
    for (const bool utf8 : {true, false}) {
        Server s([&](const json &m) { out.push_back(m); });
        // Without this, a second round that published nothing would be judged by the first round's
        // diagnostics.
        out.clear();
        json caps = json::object();
        if (utf8)
            caps["general"]["positionEncodings"] = {"utf-8"};
        s.Handle(json{{"jsonrpc", "2.0"},
                      {"id", 1},
                      {"method", "initialize"},
                      {"params", {{"capabilities", caps}}}}
                     .dump());
        s.Handle(json{{"jsonrpc", "2.0"},
                      {"method", "textDocument/didOpen"},
                      {"params",
                       {{"textDocument",
                         {{"uri", uri}, {"version", 1}, {"text", text}}}}}}
                     .dump());
        s.PublishPending();
        const json d = Published();
        ASSERT_TRUE(d.is_object());
        ASSERT_EQ(d["diagnostics"].size(), 1u) << d.dump();
        const json &start = d["diagnostics"][0]["range"]["start"];
        params_cli::LintReport lint = params_cli::Lint(
            params_cli::LintInput::Bytes(text, "x"), params_cli::RuleSet());
        ASSERT_EQ(lint.problems.size(), 1u);
        const std::size_t byte_column = lint.problems[0].where.column - 1;
        // Both é stand before the finding. Each is two bytes but one UTF-16 unit, so the UTF-16
        // column is 2 less than the byte column.
        EXPECT_EQ(start["character"], utf8 ? byte_column : byte_column - 2);
    }
}

TEST_F(ServerTest, HoverTellsValueOriginOthersAndSchema) {
    Initialize(false);
    Open();
    const json h = Result("textDocument/hover", At(6, 3));
    const std::string text = h["contents"]["value"];
    EXPECT_NE(text.find("= `3`"), std::string::npos) << text;
    EXPECT_NE(text.find("from: this file, line 9"), std::string::npos) << text;
    EXPECT_NE(text.find("also set: this file, line 7: `1` (overridden)"),
              std::string::npos)
        << text;
    // The range marks the name under the cursor, not the place the value comes from.
    EXPECT_EQ(h["range"]["start"]["line"], 6);
    if (kSchemas) {
        EXPECT_NE(text.find("type: integer"), std::string::npos) << text;
        const json w = Result("textDocument/hover", At(4, 3));
        EXPECT_NE(w["contents"]["value"].get<std::string>().find(
                      "description: The NT domain."),
                  std::string::npos);
    }
    EXPECT_TRUE(Result("textDocument/hover", At(1, 1)).is_null()); // comment
}

TEST_F(ServerTest, CompletionOffersSectionsNamesAndValues) {
    Initialize(false);
    // A "[" without "]" stops the parse: last.
    Open(std::string(params_lsp_test::kMain) +
         "[global]\n  \n  security = \n[");
    // Gathers the labels into a set, so the order and repeats of the offered items are not tested.
    const auto labels = [&](std::size_t line, std::size_t character) {
        std::set<std::string> out;
        const json r = Result("textDocument/completion", At(line, character));
        for (const json &i : r["items"])
            out.insert(i["label"].get<std::string>());
        return out;
    };
    const auto sections = labels(17, 1);
    EXPECT_TRUE(sections.count("share") && sections.count("global"));
    const auto names = labels(15, 2);
    EXPECT_TRUE(names.count("wrkgroup")) << "from the file";
    // Character 13 is just after "security = " and its indent. The value is offered as the file
    // writes it, with its tab, though the schema does not allow it.
    const auto values = labels(16, 13);
    EXPECT_TRUE(values.count("classic \t domain")) << "from the file";
    if (kSchemas) {
        EXPECT_TRUE(names.count("server string")) << "from the schema";
        EXPECT_TRUE(values.count("ads") && values.count("user"));
    }
}

TEST_F(ServerTest, DefinitionOfAnIncludeAndOfAName) {
    Initialize(false);
    Open();
    // Character 14 is within "inc.conf", which begins at character 12, so the value and not the
    // name is looked up.
    const json inc = Result("textDocument/definition", At(12, 14));
    EXPECT_EQ(inc["uri"], UriOfPath(files.dir.Path("inc.conf")));
    const json name = Result("textDocument/definition", At(6, 3));
    EXPECT_EQ(name["uri"], uri);
    EXPECT_EQ(name["range"]["start"]["line"], 8); // the one in effect
}

TEST_F(ServerTest, ReferencesAcrossTheInclude) {
    Initialize(false);
    Open(std::string(params_lsp_test::kMain) + "[share]\npath = /last\n");
    const json refs = Result("textDocument/references", At(15, 1));
    ASSERT_EQ(refs.size(), 3u) << refs.dump();
    EXPECT_EQ(refs[0]["uri"], UriOfPath(files.dir.Path("inc.conf")));
    EXPECT_EQ(refs[1]["range"]["start"]["line"], 2);
    EXPECT_EQ(refs[2]["uri"], uri);
}

// The second [global] is a symbol of its own and is not merged with the first. The include's
// [share] is not listed, as it is not in this document.
TEST_F(ServerTest, SymbolsAndFoldingRanges) {
    Initialize(false);
    Open();
    const json symbols = Result("textDocument/documentSymbol",
                                {{"textDocument", {{"uri", uri}}}});
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0]["name"], "[global]");
    EXPECT_EQ(symbols[0]["children"].size(), 6u);
    EXPECT_EQ(symbols[0]["children"][4]["name"], "log level");
    EXPECT_EQ(symbols[0]["range"]["end"]["line"], 10);
    const json folds =
        Result("textDocument/foldingRange", {{"textDocument", {{"uri", uri}}}});
    std::set<std::tuple<int, int, std::string>> got;
    for (const json &f : folds)
        got.emplace(f["startLine"], f["endLine"], f.value("kind", ""));
    // The "#:schema" line folds with the comments below it. The fold from 9 to 10 is the continued
    // value, has no kind and lies inside its section's fold.
    const std::set<std::tuple<int, int, std::string>> want = {
        {0, 2, "comment"}, {3, 10, "region"}, {9, 10, ""}, {11, 13, "region"}};
    EXPECT_EQ(got, want);
}

// The text after applying edits (sorted, not overlapping) to it.
std::string Apply(const std::string &text, const json &edits) {
    TextLines lines(text);
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> spans;
    for (const json &e : edits) {
        // Characters are read as UTF-16 units, so a test that uses Apply must call
        // Initialize(false).
        const auto pos = [&](const json &p) {
            return lines.Offset(text, Position{p["line"], p["character"]},
                                Encoding::kUtf16);
        };
        spans.emplace_back(pos(e["range"]["start"]), pos(e["range"]["end"]),
                           e["newText"]);
    }
    // Sorting through reverse iterators puts the last span first. Replacing from the end of the
    // text backwards keeps the offsets of the spans still to come valid, even when a replacement
    // changes the length.
    std::sort(spans.rbegin(), spans.rend());
    std::string out = text;
    for (const auto &[b, e, t] : spans)
        out.replace(b, e - b, t);
    return out;
}

TEST_F(ServerTest, FormattingIsFmtsLayout) {
    Initialize(false);
    const std::string text = "[a]\nx=1\n\n\n\n  y   =  2   \n[b]\nz=3";
    Open(text);
    // The edits may be cut up in different ways, so the test compares the text they lead to, not
    // the edits themselves.
    const json edits =
        Result("textDocument/formatting", {{"textDocument", {{"uri", uri}}},
                                           {"options", {{"tabSize", 4}}}});
    EXPECT_EQ(Apply(text, edits),
              params_cli::FormatLayout(text, params_cli::LayoutStyle{}).text);
    // A range of line 1 alone changes line 1 alone.
    json range = {{"start", {{"line", 1}, {"character", 0}}},
                  {"end", {{"line", 1}, {"character", 3}}}};
    const json part = Result("textDocument/rangeFormatting",
                             {{"textDocument", {{"uri", uri}}},
                              {"range", range},
                              {"options", {{"tabSize", 4}}}});
    EXPECT_EQ(Apply(text, part), "[a]\nx = 1\n\n\n\n  y   =  2   \n[b]\nz=3");
}

TEST_F(ServerTest, CodeActionsFixWhatTheyName) {
    Initialize(false);
    const json d = Open();
    const std::string text = params_lsp_test::kMain;
    std::map<std::string, std::string> fixed; // title -> text after
    // The range is that of the first diagnostic alone, but the context carries them all. The
    // titles expected below belong to several lines, so the server has to go by the context.
    const json actions =
        Result("textDocument/codeAction",
               {{"textDocument", {{"uri", uri}}},
                {"range", d["diagnostics"][0]["range"]},
                {"context", {{"diagnostics", d["diagnostics"]}}}});
    // Each action is applied alone to the original text. The line numbers below therefore need no
    // correction for the other fixes.
    for (const json &a : actions)
        fixed[a["title"]] = Apply(text, a["edit"]["changes"][uri]);
    const auto line = [](const std::string &t, std::size_t n) {
        TextLines l(t);
        return std::string(l.Line(t, n));
    };
    if (kSchemas) {
        // Asserted before the lookup, because operator[] on a missing title would add an empty
        // text and hide the real cause.
        ASSERT_TRUE(fixed.count("Change to \"workgroup\""));
        EXPECT_EQ(line(fixed["Change to \"workgroup\""], 5), "  workgroup = x");
        ASSERT_TRUE(fixed.count("Write the value as \"classic domain\""));
        EXPECT_EQ(line(fixed["Write the value as \"classic domain\""], 7),
                  "  security = classic domain");
    }
    ASSERT_TRUE(fixed.count("Remove this earlier \"log level\""));
    EXPECT_EQ(line(fixed["Remove this earlier \"log level\""], 6),
              "  security = classic \t domain");
    ASSERT_TRUE(fixed.count("Write the name as \"log level\""));
    EXPECT_EQ(line(fixed["Write the name as \"log level\""], 8),
              "  log level = 3");
}

TEST_F(ServerTest, IncrementalEditsClearADiagnostic) {
    Initialize(false);
    Open();
    // "wrkgroup" -> "workgroup" on line 5, then a UTF-16 edit after the
    // emoji of line 9.
    Notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 2}}},
            {"contentChanges",
             {{{"range",
                {{"start", {{"line", 5}, {"character", 3}}},
                 {"end", {{"line", 5}, {"character", 3}}}}},
               {"text", "o"}},
              {{"range",
                {{"start", {{"line", 9}, {"character", 25}}},
                 {"end", {{"line", 9}, {"character", 25}}}}},
               {"text", "!"}}}}});
    server.PublishPending();
    const json d = Published();
    EXPECT_EQ(d["version"], 2);
    EXPECT_EQ(Codes(d).count({5, "schema-unknown-name"}), 0u);
    // The joined value shows where the "!" went: after the emoji and its blank, and before the
    // continued line's indent. An offset counted in bytes would put it elsewhere.
    const json h = Result("textDocument/hover", At(9, 3));
    EXPECT_NE(h["contents"]["value"].get<std::string>().find(
                  "\xF0\x9F\x98\x80 !    continued"),
              std::string::npos)
        << h.dump();
}

TEST_F(ServerTest, OnlyTheNewestVersionIsPublished) {
    Initialize(false);
    Notify("textDocument/didOpen",
           {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", "x\n"}}}});
    input_waiting = true; // a change comes while version 1 is validated
    // False means that the validation gave way to waiting input and published nothing. The
    // document still counts as pending, so a later call can publish it.
    EXPECT_FALSE(server.PublishPending());
    EXPECT_TRUE(Published().is_null());
    // A change without a range replaces the whole text.
    Notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 2}}},
            {"contentChanges", {{{"text", "[a]\nx = 1\n"}}}}});
    input_waiting = false;
    EXPECT_TRUE(server.PublishPending());
    std::size_t published = 0;
    // Adds 1 for each publish message, so one sent for version 1 at any moment would make the
    // count 2.
    for (const json &m : out)
        published += m.value("method", "") == "textDocument/publishDiagnostics";
    EXPECT_EQ(published, 1u);
    EXPECT_EQ(Published()["version"], 2);
    // An empty list must still be sent, since it is what makes an editor clear the findings it
    // shows.
    EXPECT_TRUE(Published()["diagnostics"].empty());
}

TEST_F(ServerTest, ProtocolErrors) {
    // Gives 0 for a reply without an error, which none of the expected codes equals.
    const auto code = [](const json &reply) {
        return reply.contains("error") ? reply["error"]["code"].get<int>() : 0;
    };
    // Sent before Initialize on purpose: the server must refuse a request it could not yet answer
    // in an agreed encoding.
    EXPECT_EQ(code(Call("textDocument/hover", At(0, 0))), -32002);
    Initialize(false);
    EXPECT_EQ(code(Call("no/such")), -32601);
    const std::size_t before = out.size();
    // An unknown request gets an error, but an unknown notification must be passed over in
    // silence, so `out` may not grow.
    Notify("no/such/notification", json::object());
    EXPECT_EQ(out.size(), before);
    // Handed to Handle directly, because Call can only build well-formed requests. These replies
    // are therefore read from the end of `out` and not looked up by id.
    server.Handle("{not json");
    EXPECT_EQ(code(out.back()), -32700);
    server.Handle("[1,2]");
    EXPECT_EQ(code(out.back()), -32600);
    // The params are valid JSON but lack a document, and "position" is a number where an object
    // belongs.
    EXPECT_EQ(code(Call("textDocument/hover", {{"position", 3}})), -32602);
    // A request and its cancel, come together.
    server.HandleBatch({json{{"jsonrpc", "2.0"},
                             {"id", 99},
                             {"method", "textDocument/hover"},
                             {"params", At(0, 0)}}
                            .dump(),
                        json{{"jsonrpc", "2.0"},
                             {"method", "$/cancelRequest"},
                             {"params", {{"id", 99}}}}
                            .dump()});
    // The cancel stands after its request in the batch, so the server must look through the whole
    // batch before it answers. The cancelled request still gets a reply under its own id; 99 is
    // far from the ids Call gives out.
    EXPECT_EQ(out[out.size() - 1]["id"], 99);
    EXPECT_EQ(code(out.back()), -32800);
    EXPECT_TRUE(Result("shutdown", json::object()).is_null());
    // After shutdown, requests are refused, but the server has not yet exited. Only the exit
    // notification ends it, and the code is 0 because shutdown came first.
    EXPECT_EQ(code(Call("textDocument/hover", At(0, 0))), -32600);
    EXPECT_FALSE(server.Exited());
    Notify("exit", json::object());
    EXPECT_TRUE(server.Exited());
    EXPECT_EQ(server.ExitCode(), 0);
}

// The same exit as at the end of the test above but without the shutdown before it, so the code
// must be 1.
TEST_F(ServerTest, ExitWithoutShutdownIsAFailure) {
    Initialize(false);
    Notify("exit", json::object());
    EXPECT_TRUE(server.Exited());
    EXPECT_EQ(server.ExitCode(), 1);
}

} // namespace
} // namespace params_lsp
