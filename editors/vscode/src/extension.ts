// SPDX-License-Identifier: MIT
// Starts `params lsp` for the files of the `params` language and stops it
// with the extension: everything the editor shows comes from the server.
import * as vscode from 'vscode';
import {
  LanguageClient,
  LanguageClientOptions,
  ServerOptions,
  TransportKind,
} from 'vscode-languageclient/node';

let client: LanguageClient | undefined;

function serverOptions(config: vscode.WorkspaceConfiguration): ServerOptions {
  const command = config.get<string>('server.path') || 'params';
  const args = ['lsp', ...(config.get<string[]>('server.extraArgs') ?? [])];
  return { command, args, transport: TransportKind.stdio };
}

// An empty setting sends no schema, so that the file's own `#:schema` line
// or a .params.json nearby decides.
function initializationOptions(config: vscode.WorkspaceConfiguration): object {
  const schema = config.get<string>('schema');
  return schema ? { schema } : {};
}

function createClient(): LanguageClient {
  const config = vscode.workspace.getConfiguration('params');
  const clientOptions: LanguageClientOptions = {
    documentSelector: [
      { scheme: 'file', language: 'params' },
      { scheme: 'untitled', language: 'params' },
    ],
    initializationOptions: initializationOptions(config),
    outputChannelName: 'params language server',
  };
  return new LanguageClient('params', 'params language server', serverOptions(config), clientOptions);
}

export async function activate(context: vscode.ExtensionContext): Promise<void> {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (event.affectsConfiguration('params.server') || event.affectsConfiguration('params.schema')) {
        await deactivate();
        await startReportingFailure();
      }
    }),
  );
  await startReportingFailure();
}

// A missing or old `params` command is the likely failure: say which path
// was tried instead of leaving the editor silent.
async function startReportingFailure(): Promise<void> {
  client = createClient();
  try {
    await client.start();
  } catch (error) {
    const path = vscode.workspace.getConfiguration('params').get<string>('server.path') || 'params';
    void vscode.window.showErrorMessage(
      `params: could not start "${path} lsp" (set params.server.path): ${String(error)}`,
    );
  }
}

export async function deactivate(): Promise<void> {
  const running = client;
  client = undefined;
  if (running?.isRunning()) {
    await running.stop();
  }
}
