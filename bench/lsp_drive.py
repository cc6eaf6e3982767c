#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# bench/lsp.sh's driver: a small client of `params lsp` on pipes.
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

params, rounds, big_mb, cpu = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
if cpu != "none":
    os.sched_setaffinity(0, {int(cpu)})  # the children inherit it


def config(size):
    """Sections of parameters, a duplicate name in every tenth section."""
    parts, total, s = [], 0, 0
    while total < size:
        lines = [f"[share{s}]\n", f"    path = /srv/share{s}\n",
                 "    read only = no\n", "    comment = the files of a team\n",
                 "    valid users = @staff alice bob\n",
                 "    create mask = 0644\n", "    directory mask = 0755\n"]
        if s % 10 == 0:
            lines.append("    read only = yes\n")
        block = "".join(lines)
        parts.append(block)
        total += len(block)
        s += 1
    return "".join(parts)


class Server:
    def __init__(self):
        self.p = subprocess.Popen([params, "lsp"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        self.next_id = 1

    def send(self, message):
        body = json.dumps(message).encode()
        self.p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.p.stdin.flush()

    def read(self):
        length = None
        while True:
            line = self.p.stdout.readline()
            if line in (b"\r\n", b""):
                break
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        return json.loads(self.p.stdout.read(length))

    def request(self, method, params):
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method,
                   "params": params})
        self.next_id += 1
        while "id" not in (m := self.read()):
            pass
        return m

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics(self, version):
        while True:
            m = self.read()
            if (m.get("method") == "textDocument/publishDiagnostics"
                    and m["params"].get("version") == version):
                return m["params"]["diagnostics"]

    def status(self, key):
        with open(f"/proc/{self.p.pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1]) * 1024

    def close(self):
        self.request("shutdown", None)
        self.notify("exit", None)
        self.p.wait()


def open_doc(server, path, text):
    uri = "file://" + path
    server.request("initialize", {"capabilities": {
        "general": {"positionEncodings": ["utf-8"]}}})
    server.notify("initialized", {})
    server.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "ini", "version": 1, "text": text}})
    return uri, server.diagnostics(1)


def stats(xs):
    return f"{min(xs) * 1000:.1f} / {statistics.median(xs) * 1000:.1f} / {max(xs) * 1000:.1f} ms"


with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "one-mb.conf")
    text = config(1 << 20)
    with open(path, "w") as f:
        f.write(text)
    lint = [params, "lint", "--color=never", path]
    lint_out = subprocess.run(lint, capture_output=True, text=True).stdout
    server = Server()
    uri, first = open_doc(server, path, text)
    lint_count = sum(1 for l in lint_out.splitlines() if l.startswith(path + ":"))
    if len(first) != lint_count:
        sys.exit(f"lsp.sh: {len(first)} diagnostics, lint has {lint_count}")
    lint_times, lsp_times, ratios = [], [], []
    line = text.count("\n") // 2
    for r in range(rounds):
        def run_lint():
            start = time.perf_counter()
            subprocess.run(lint, stdout=subprocess.DEVNULL)
            return time.perf_counter() - start

        def run_lsp():
            version = r + 2
            start = time.perf_counter()
            server.notify("textDocument/didChange", {
                "textDocument": {"uri": uri, "version": version},
                "contentChanges": [{"range": {
                    "start": {"line": line, "character": 4},
                    "end": {"line": line, "character": 4}},
                    "text": "x" if r % 2 == 0 else ""}]})
            server.diagnostics(version)
            return time.perf_counter() - start

        if r % 2 == 0:
            a, b = run_lint(), run_lsp()
        else:
            b, a = run_lsp(), run_lint()
        lint_times.append(a)
        lsp_times.append(b)
        ratios.append(b / a)
    server.close()
    print(f"1 MB file ({len(text)} bytes, {len(first)} diagnostics), "
          f"{rounds} rounds, min / median / max:")
    print(f"  params lint FILE (whole process): {stats(lint_times)}")
    print(f"  params lsp, didChange to publishDiagnostics: {stats(lsp_times)}")
    print(f"  median ratio lsp / lint: {statistics.median(ratios):.2f} (target < 3)")

    big = config(big_mb << 20)
    path = os.path.join(tmp, "big.conf")
    server = Server()
    start = time.perf_counter()
    _, found = open_doc(server, path, big)
    took = time.perf_counter() - start
    hwm, rss = server.status("VmHWM"), server.status("VmRSS")
    server.close()
    print(f"{big_mb} MB file ({len(big)} bytes, {len(found)} diagnostics): "
          f"open to diagnostics {took:.1f} s")
    print(f"  peak (VmHWM) {hwm / 2**20:.0f} MiB = {hwm / len(big):.2f}x the file; "
          f"resident after (VmRSS) {rss / 2**20:.0f} MiB = {rss / len(big):.2f}x "
          "(target <= 4)")
