// SPDX-License-Identifier: MIT
// params lsp through a real client library: what an editor would see of
// realistic.conf (every kind of finding, a schema, an include, non-ASCII
// text) checked against the params command on the same bytes.
//   node lsp_client_test.mjs PARAMS FIXTURES [main|line-ends]
import assert from 'node:assert/strict';
import * as fs from 'node:fs';
import * as os from 'node:os';
import * as path from 'node:path';
import protocol from 'vscode-languageserver-protocol/node.js';
import { Client } from './client.mjs';
import {
  applyEdits,
  fileUri,
  lintFindings,
  lintPosition,
  runParams,
  severityOfLevel,
} from './reference.mjs';

const {
  HoverRequest,
  CompletionRequest,
  DefinitionRequest,
  DocumentSymbolRequest,
  DocumentFormattingRequest,
  CodeActionRequest,
  ReferencesRequest,
  FoldingRangeRequest,
} = protocol;

const [params, fixtures] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const which = process.argv[4] ?? 'main';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'params-lsp-client-'));
fs.cpSync(fixtures, work, { recursive: true });
const results = [];

// Runs one check and records it, so that one failure does not hide the rest.
async function check(name, body) {
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok   ${name}`);
  } catch (error) {
    results.push({ name, ok: false });
    console.log(`FAIL ${name}\n${String(error.stack ?? error).replace(/^/gm, '     ')}`);
  }
}

function lineOf(text, needle) {
  const line = text.split('\n').findIndex((l) => l.includes(needle));
  assert.ok(line >= 0, `fixture has no line with ${needle}`);
  return line;
}

// A diagnostic reduced to what lint also tells: place, rule, severity.
function brief(d) {
  return `${d.range.start.line}:${d.range.start.character} ${d.code} ${d.severity}`;
}

function expectedFor(file, encoding, lintArgs) {
  const bytes = fs.readFileSync(file);
  return lintFindings(params, file, lintArgs)
    .filter((f) => f.file === file)
    .map((f) => {
      const start = lintPosition(bytes, f.line, f.column, encoding);
      return `${start.line}:${start.character} ${f.rule} ${severityOfLevel[f.level]}`;
    })
    .sort();
}

function checkDiagnostics(file, published, encoding, lintArgs = []) {
  assert.ok(published.diagnostics.every((d) => d.source === 'params'), 'source is "params"');
  const actual = published.diagnostics.map(brief).sort();
  assert.deepEqual(actual, expectedFor(file, encoding, lintArgs));
}

function hoverText(hover) {
  assert.ok(hover, 'a hover');
  const parts = Array.isArray(hover.contents) ? hover.contents : [hover.contents];
  return parts.map((part) => (typeof part === 'string' ? part : part.value)).join('\n');
}

function completionLabels(answer) {
  const items = Array.isArray(answer) ? answer : answer?.items ?? [];
  return items.map((item) => item.label);
}

function locations(answer) {
  const list = Array.isArray(answer) ? answer : answer ? [answer] : [];
  return list.map((l) => ({ uri: l.targetUri ?? l.uri, range: l.targetSelectionRange ?? l.range }));
}

async function mainSession() {
  const file = path.join(work, 'realistic.conf');
  const uri = fileUri(file);
  let text = fs.readFileSync(file, 'utf8');
  const client = new Client(params);
  try {
    await check('initialize: utf-16 when the client offers only it, incremental sync', async () => {
      await client.initialize({ positionEncodings: ['utf-16'] });
      assert.equal(client.encoding, 'utf-16');
      const sync = client.capabilities.textDocumentSync;
      assert.equal(typeof sync === 'object' ? sync.change : sync, 2);
    });
    const opened = await client.open(uri, text);
    const enc = client.encoding;

    await check('diagnostics on open equal params lint (every rule, the schema, UTF-16 columns)', () =>
      checkDiagnostics(file, opened, enc),
    );
    await check('duplicate-name tells the later setting as related information', () => {
      const dup = opened.diagnostics.find((d) => d.code === 'duplicate-name');
      assert.ok(dup, 'a duplicate-name diagnostic');
      const related = dup.relatedInformation ?? [];
      assert.ok(
        related.some((r) => r.location.uri === uri && r.location.range.start.line === lineOf(text, 'workgroup = ÉQUIPE')),
        JSON.stringify(related),
      );
    });

    const logLevel = { line: lineOf(text, 'log level = 2'), character: 6 };
    await check('hover on a name: effective value, its origin (the include), the schema', async () => {
      const shown = hoverText(await client.request(HoverRequest.type, { textDocument: { uri }, position: logLevel }));
      const effective = runParams(params, ['get', 'realistic.conf', 'global', 'log level'], { cwd: work })
        .toString()
        .trim();
      assert.equal(effective, '1');
      assert.match(shown, /(^|[^0-9])1([^0-9]|$)/, shown);
      assert.match(shown, /extra\.conf/, shown);
      assert.match(shown, /How much is logged/, shown);
    });
    await check('hover on an enum name: type, default and allowed values', async () => {
      const position = { line: lineOf(text, 'security = share'), character: 6 };
      const shown = hoverText(await client.request(HoverRequest.type, { textDocument: { uri }, position }));
      for (const word of ['string', 'user', 'domain', 'ads', 'How clients are authenticated']) {
        assert.ok(shown.includes(word), `${word} in ${shown}`);
      }
    });

    await check('completion of names in [global] offers the schema names', async () => {
      const position = { line: lineOf(text, 'max conections'), character: 4 };
      const labels = completionLabels(await client.request(CompletionRequest.type, { textDocument: { uri }, position }));
      for (const name of ['use sendfile', 'max connections', 'smb port']) assert.ok(labels.includes(name), `${name} in ${labels}`);
      assert.ok(!labels.includes('path'), `a share's name is not offered in [global]: ${labels}`);
    });
    await check('completion of a value offers the enum', async () => {
      const position = { line: lineOf(text, 'security = share'), character: '    security = '.length };
      const labels = completionLabels(await client.request(CompletionRequest.type, { textDocument: { uri }, position }));
      for (const value of ['user', 'domain', 'ads']) assert.ok(labels.includes(value), `${value} in ${labels}`);
    });
    await check('completion in a header offers the sections', async () => {
      const position = { line: lineOf(text, '[pubilc]'), character: 1 };
      const labels = completionLabels(await client.request(CompletionRequest.type, { textDocument: { uri }, position }));
      for (const section of ['public', 'homes', 'global']) assert.ok(labels.includes(section), `${section} in ${labels}`);
    });

    const extra = fileUri(path.join(work, 'extra.conf'));
    await check('definition of an include value opens the included file', async () => {
      const position = { line: lineOf(text, 'include = extra.conf'), character: '    include = ex'.length };
      const found = locations(await client.request(DefinitionRequest.type, { textDocument: { uri }, position }));
      assert.deepEqual(found.map((l) => l.uri), [extra]);
    });
    await check('definition of a name goes to its effective setting, in the include', async () => {
      const found = locations(await client.request(DefinitionRequest.type, { textDocument: { uri }, position: logLevel }));
      assert.equal(found.length, 1, JSON.stringify(found));
      assert.equal(found[0].uri, extra);
      assert.equal(found[0].range.start.line, 2); // "    log level = 1"
    });

    await check('references of a name: every setting, in the file and its include', async () => {
      const found = locations(
        await client.request(ReferencesRequest.type, {
          textDocument: { uri },
          position: logLevel,
          context: { includeDeclaration: true },
        }),
      );
      const places = found.map((l) => `${path.basename(new URL(l.uri).pathname)}:${l.range.start.line}`).sort();
      assert.deepEqual(places, ['extra.conf:2', `realistic.conf:${logLevel.line}`]);
    });
    await check('folding ranges: each section from its header', async () => {
      const ranges = await client.request(FoldingRangeRequest.type, { textDocument: { uri } });
      const starts = (ranges ?? []).map((r) => r.startLine);
      for (const header of ['[global]', '[pubilc]', '[archives]']) {
        assert.ok(starts.includes(lineOf(text, header)), `${header} folds: ${JSON.stringify(ranges)}`);
      }
    });
    await check('document symbols: the sections in order, with parameters as read', async () => {
      const symbols = await client.request(DocumentSymbolRequest.type, { textDocument: { uri } });
      assert.ok(Array.isArray(symbols) && symbols.length > 0 && symbols[0].children, JSON.stringify(symbols));
      // A section may be shown as its name or as its header.
      const sections = [...new Set(symbols.map((s) => s.name.replace(/^\[(.*)\]$/, '$1')))];
      assert.deepEqual(sections, ['global', 'données', 'pubilc', 'archives']);
      const names = symbols[0].children.map((c) => c.name);
      for (const name of ['server name', 'smb port', 'socket options']) assert.ok(names.includes(name), `${name} in ${names}`);
      assert.equal(symbols[0].range.start.line, lineOf(text, '[global]'));
    });

    await check('a code action applies the "did you mean"', async () => {
      const line = lineOf(text, 'max conections');
      const range = { start: { line, character: 4 }, end: { line, character: 4 } };
      const diagnostics = opened.diagnostics.filter((d) => d.range.start.line === line);
      const actions = await client.request(CodeActionRequest.type, { textDocument: { uri }, range, context: { diagnostics } });
      const fix = (actions ?? []).find((a) => a.edit?.changes?.[uri]);
      assert.ok(fix, JSON.stringify(actions));
      const fixed = applyEdits(text, fix.edit.changes[uri], enc).split('\n')[line];
      assert.equal(fixed, '    max connections = 200');
    });
    await check('formatting gives what params fmt - gives', async () => {
      const edits = await client.request(DocumentFormattingRequest.type, {
        textDocument: { uri },
        options: { tabSize: 4, insertSpaces: true },
      });
      const formatted = runParams(params, ['fmt', '-'], { input: text }).toString('utf8');
      assert.notEqual(formatted, text, 'the fixture has something to format');
      assert.equal(applyEdits(text, edits ?? [], enc), formatted);
    });

    await check('a change that fixes a line clears its diagnostic, the rest stay as lint says', async () => {
      const line = lineOf(text, 'security = share');
      const start = { line, character: '    security = '.length };
      const end = { line, character: '    security = share'.length };
      const changed = await client.change(uri, 2, [{ range: { start, end }, text: 'user' }]);
      text = applyEdits(text, [{ range: { start, end }, newText: 'user' }], enc);
      fs.writeFileSync(file, text);
      assert.ok(!changed.diagnostics.some((d) => d.range.start.line === line), 'nothing left on the fixed line');
      checkDiagnostics(file, changed, enc);
    });
    await check('an incremental change after non-ASCII text lands where the client meant it', async () => {
      const line = lineOf(text, '[données] ; à vérifier');
      const start = { line, character: '[données]'.length };
      const end = { line, character: '[données] ; à vérifier'.length };
      const edit = { range: { start, end }, text: '' };
      const changed = await client.change(uri, 3, [edit]);
      text = applyEdits(text, [{ range: edit.range, newText: '' }], enc);
      fs.writeFileSync(file, text);
      assert.equal(text.split('\n')[line], '[données]');
      assert.ok(!changed.diagnostics.some((d) => d.code === 'text-after-header'), 'text-after-header is gone');
      checkDiagnostics(file, changed, enc);
    });

    await check('the stopping problems of included files and a missing include', async () => {
      await checkIncludedProblems(client, path.join(work, 'broken.conf'));
    });
    await check('shutdown and exit', () => client.shutdown());
  } finally {
    client.kill();
  }
}

// A problem found in an included file is published for that file, or on
// the include line with the place in that file as related information.
async function checkIncludedProblems(client, file) {
  const uri = fileUri(file);
  const opened = await client.open(uri, fs.readFileSync(file, 'utf8'));
  const elsewhere = lintFindings(params, file).filter((f) => f.file !== file);
  assert.equal(elsewhere.length, 4);
  const forwarded = new Set();
  for (const finding of elsewhere) {
    const start = lintPosition(fs.readFileSync(finding.file), finding.line, finding.column, client.encoding);
    const target = fileUri(finding.file);
    const own = (client.published.get(target) ?? []).at(-1)?.diagnostics ?? [];
    const samePlace = (range) => range.start.line === start.line && range.start.character === start.character;
    if (own.some((d) => d.code === finding.rule && samePlace(d.range))) continue;
    const onInclude = opened.diagnostics.find((d) =>
      (d.relatedInformation ?? []).some((r) => r.location.uri === target && samePlace(r.location.range)),
    );
    assert.ok(onInclude, `${finding.rule} in ${path.basename(finding.file)} is shown: ${JSON.stringify(opened)}`);
    forwarded.add(onInclude);
  }
  checkDiagnostics(file, { diagnostics: opened.diagnostics.filter((d) => !forwarded.has(d)) }, client.encoding);
}

// Bytes an editor holds as they are: a NUL byte, and a lone carriage
// return, which ends no line for the parser but ends one for the protocol
// (as for VS Code), so the lines after it are one further down.
async function controlSession() {
  const control = path.join(work, 'control.conf');
  fs.writeFileSync(control, '[a]\nnote = old\rnew\nport = 1\n\0rest = 2\n');
  const client = new Client(params);
  try {
    await check('a NUL byte and a lone carriage return: lines as the protocol counts them', async () => {
      await client.initialize();
      const opened = await client.open(fileUri(control), fs.readFileSync(control, 'utf8'));
      checkDiagnostics(control, opened, client.encoding);
    });
    await check('shutdown and exit after them', () => client.shutdown());
  } finally {
    client.kill();
  }
}

// A client that offers UTF-8 gets it, and a schema given as an
// initialization option is used as `--schema` would be.
async function utf8Session() {
  const file = path.join(work, 'given-schema.conf');
  const text = fs.readFileSync(path.join(work, 'realistic.conf'), 'utf8').replace('#:schema schema.json', '# no schema line');
  fs.writeFileSync(file, text);
  const client = new Client(params);
  try {
    await check('initialize: utf-8 when the client offers it; a schema as an initialization option', async () => {
      await client.initialize({
        positionEncodings: ['utf-8', 'utf-16'],
        initializationOptions: { schema: path.join(work, 'schema.json') },
      });
      assert.equal(client.encoding, 'utf-8');
      const opened = await client.open(fileUri(file), text);
      checkDiagnostics(file, opened, 'utf-8', ['--schema', 'schema.json']);
      assert.ok(opened.diagnostics.some((d) => d.code === 'schema-type'), 'the schema was used');
      await client.shutdown();
    });
  } finally {
    client.kill();
  }
}

process.on('unhandledRejection', (error) => {
  console.log(`FAIL unhandled: ${error?.stack ?? error}`);
  process.exit(1);
});
const deadline = setTimeout(() => {
  console.log('FAIL the whole test timed out');
  process.exit(1);
}, 100_000);
const sessions = { main: [mainSession, utf8Session], 'line-ends': [controlSession] };
try {
  for (const session of sessions[which]) await session();
} catch (error) {
  results.push({ name: 'session', ok: false });
  console.log(`FAIL ${error.stack ?? error}`);
}
clearTimeout(deadline);
fs.rmSync(work, { recursive: true, force: true });
const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
