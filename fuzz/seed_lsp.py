#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes fuzz_lsp's seeds (corpus/lsp/): byte 0 the settings, then what a
# client sends, frames and all: documents opened and changed, each request
# the server answers, a cancel, frames cut and headers that are none.
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "lsp")
URI = "file:///nonexistent/main.conf"
TEXT = ("# comment\n# block\n[global]\n  workgroup = HOME\n  wrkgroup = x\n"
        "  log level = 1\n  log\t  level = 3\n  s = \u00e9t\u00e9 \U0001F600 \\\n"
        "    continued\n[global]\n  include = inc.conf\n[share]\npath=/srv\n")


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def note(method, params):
    return frame({"jsonrpc": "2.0", "method": method, "params": params})


def call(id_, method, params):
    return frame({"jsonrpc": "2.0", "id": id_, "method": method,
                  "params": params})


def at(line, character):
    return {"textDocument": {"uri": URI},
            "position": {"line": line, "character": character}}


def span(l0, c0, l1, c1):
    return {"start": {"line": l0, "character": c0},
            "end": {"line": l1, "character": c1}}


OPEN = note("textDocument/didOpen", {"textDocument": {
    "uri": URI, "languageId": "ini", "version": 1, "text": TEXT}})
DOC = {"textDocument": {"uri": URI}}

SEEDS = {
    "features": OPEN + b"".join([
        call(1, "textDocument/hover", at(5, 3)),
        call(2, "textDocument/completion", at(4, 2)),
        call(3, "textDocument/completion", at(3, 14)),
        call(4, "textDocument/definition", at(10, 13)),
        call(5, "textDocument/references", at(5, 3)),
        call(6, "textDocument/documentSymbol", DOC),
        call(7, "textDocument/foldingRange", DOC),
        call(8, "textDocument/formatting", dict(DOC, options={"tabSize": 4})),
        call(9, "textDocument/rangeFormatting",
             dict(DOC, range=span(3, 0, 5, 0), options={})),
        call(10, "textDocument/codeAction", dict(DOC, range=span(4, 0, 4, 1),
             context={"diagnostics": [
                 {"range": span(4, 2, 4, 10), "source": "params",
                  "code": "schema-unknown-name",
                  "message": "did you mean \"workgroup\"?"},
                 {"range": span(5, 2, 5, 10), "source": "params",
                  "code": "duplicate-name", "message": ""}]})),
    ]),
    "changes": OPEN + b"".join([
        note("textDocument/didChange", {
            "textDocument": {"uri": URI, "version": 2},
            "contentChanges": [{"range": span(4, 3, 4, 3), "text": "o"},
                               {"range": span(7, 9, 8, 4), "text": "\n"}]}),
        call(1, "textDocument/hover", at(7, 3)),
        call(2, "textDocument/hover", at(0, 0)),
        note("$/cancelRequest", {"id": 2}),
        note("textDocument/didChange", {
            "textDocument": {"uri": URI, "version": 3},
            "contentChanges": [{"text": "[a]\nx = 1\n"}]}),
        note("textDocument/didClose", DOC),
    ]),
    "errors": b"".join([
        b"Content-Length: 3\r\n\r\n{x}",
        b"Content-Type: none\r\n\r\n",
        frame([1, 2]),
        frame({"jsonrpc": "2.0", "id": {"no": 1}, "method": "x"}),
        call(1, "no/such", {}),
        call(2, "textDocument/hover", {"position": 3}),
        call(3, "shutdown", None),
        call(4, "textDocument/hover", at(0, 0)),
        note("exit", None),
    ]),
    "cut": OPEN[: len(OPEN) // 2],
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    for settings, suffix in ((0x07, ""), (0xC0, "-utf8-each")):
        with open(os.path.join(OUT, name + suffix), "wb") as f:
            f.write(bytes([settings]) + data)
