// SPDX-License-Identifier: MIT
// A language client for the tests: `params lsp` as a child process, spoken
// to through vscode-languageserver-protocol (the library under VS Code's own
// client), with the diagnostics it publishes kept per document.
import { spawn } from 'node:child_process';
import protocol from 'vscode-languageserver-protocol/node.js';

const {
  createProtocolConnection,
  StreamMessageReader,
  StreamMessageWriter,
  InitializeRequest,
  InitializedNotification,
  ShutdownRequest,
  ExitNotification,
  PublishDiagnosticsNotification,
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
} = protocol;

// What VS Code says it can do, as far as these tests use it.
function clientCapabilities(positionEncodings) {
  return {
    general: { positionEncodings },
    textDocument: {
      synchronization: { dynamicRegistration: false, didSave: false },
      publishDiagnostics: { relatedInformation: true, versionSupport: true, codeDescriptionSupport: true },
      hover: { contentFormat: ['markdown', 'plaintext'] },
      completion: { completionItem: { snippetSupport: false, documentationFormat: ['markdown', 'plaintext'] } },
      definition: { linkSupport: true },
      references: {},
      documentSymbol: { hierarchicalDocumentSymbolSupport: true },
      foldingRange: {},
      formatting: {},
      rangeFormatting: {},
      codeAction: { codeActionLiteralSupport: { codeActionKind: { valueSet: ['quickfix'] } } },
    },
  };
}

export class Client {
  constructor(params) {
    this.server = spawn(params, ['lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.server.stderr.on('data', (chunk) => (this.stderr += chunk));
    this.exited = new Promise((resolve) => {
      this.server.on('exit', (code, signal) => {
        this.exitStatus = { code, signal };
        resolve(this.exitStatus);
      });
    });
    this.server.on('error', (error) => {
      this.exitStatus = { error };
    });
    // A write to a server that died fails its request, which says why.
    this.server.stdin.on('error', () => {});
    this.connection = createProtocolConnection(
      new StreamMessageReader(this.server.stdout),
      new StreamMessageWriter(this.server.stdin),
    );
    this.published = new Map(); // uri -> [PublishDiagnosticsParams, ...]
    this.waiters = [];
    this.connection.onNotification(PublishDiagnosticsNotification.type, (published) => {
      if (!this.published.has(published.uri)) this.published.set(published.uri, []);
      this.published.get(published.uri).push(published);
      this.waiters = this.waiters.filter((waiter) => !waiter());
    });
    this.connection.listen();
  }

  // `promise`, or a failure at once when the server dies before it.
  whileAlive(promise, what) {
    const died = this.exited.then((status) => {
      throw new Error(`params lsp exited (${JSON.stringify(status)}) during ${what}: ${this.stderr}`);
    });
    return Promise.race([promise, died]);
  }

  request(type, params) {
    return this.whileAlive(this.connection.sendRequest(type, params), type.method);
  }

  async initialize({ positionEncodings = ['utf-16'], initializationOptions } = {}) {
    const result = await this.request(InitializeRequest.type, {
      processId: process.pid,
      rootUri: null,
      capabilities: clientCapabilities(positionEncodings),
      initializationOptions,
      clientInfo: { name: 'params editor tests' },
    });
    await this.connection.sendNotification(InitializedNotification.type, {});
    this.capabilities = result.capabilities;
    this.encoding = result.capabilities.positionEncoding ?? 'utf-16';
    return result;
  }

  // The diagnostics published for `uri` once more than `seen` have come.
  nextDiagnostics(uri, seen, timeoutMs = 20000, settleMs = 300) {
    return new Promise((resolve, reject) => {
      const done = () => {
        const list = this.published.get(uri) ?? [];
        if (list.length <= seen) return false;
        clearTimeout(timer);
        // A server may publish in steps (the lint's, then the schema's):
        // the test takes what stands once it has been quiet for a moment.
        setTimeout(() => resolve(list[list.length - 1]), settleMs);
        return true;
      };
      const timer = setTimeout(() => {
        reject(new Error(`no diagnostics for ${uri} within ${timeoutMs} ms: ${this.stderr}`));
      }, timeoutMs);
      if (!done()) this.waiters.push(done);
    });
  }

  publishedCount(uri) {
    return (this.published.get(uri) ?? []).length;
  }

  async open(uri, text) {
    const seen = this.publishedCount(uri);
    await this.connection.sendNotification(DidOpenTextDocumentNotification.type, {
      textDocument: { uri, languageId: 'params', version: 1, text },
    });
    return this.whileAlive(this.nextDiagnostics(uri, seen), 'didOpen');
  }

  async change(uri, version, contentChanges) {
    const seen = this.publishedCount(uri);
    await this.connection.sendNotification(DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version },
      contentChanges,
    });
    return this.whileAlive(this.nextDiagnostics(uri, seen), 'didChange');
  }

  // shutdown, exit, and the server gone with status 0.
  async shutdown(timeoutMs = 5000) {
    await this.request(ShutdownRequest.type, undefined);
    await this.connection.sendNotification(ExitNotification.type);
    const timer = new Promise((_, reject) =>
      setTimeout(() => reject(new Error('params lsp did not exit after exit')), timeoutMs),
    );
    const status = await Promise.race([this.exited, timer]);
    this.connection.dispose();
    if (status.code !== 0) throw new Error(`params lsp exited with ${JSON.stringify(status)}`);
  }

  kill() {
    if (!this.exitStatus) this.server.kill('SIGKILL');
  }
}
