// SPDX-License-Identifier: MIT
// The VS Code extension's TextMate grammar, run by the tokenizer VS Code
// itself uses (vscode-textmate with the oniguruma regular expressions):
// each line of a table gets the scopes it should.
//   node grammar_test.mjs editors/vscode/syntaxes/params.tmLanguage.json
import assert from 'node:assert/strict';
import * as fs from 'node:fs';
import { createRequire } from 'node:module';
import textmate from 'vscode-textmate';
import oniguruma from 'vscode-oniguruma';

const require = createRequire(import.meta.url);
const grammarFile = process.argv[2];

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => textmate.parseRawGrammar(fs.readFileSync(grammarFile, 'utf8'), grammarFile),
  });
  return registry.loadGrammar('source.params');
}

// The innermost scope of each token of `lines`, as "text=scope" with the
// `.params` suffix and the top scope left out.
function tokenize(grammar, lines) {
  let state = textmate.INITIAL;
  return lines.map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return result.tokens
      .map((token) => {
        const text = line.slice(token.startIndex, token.endIndex);
        const scope = token.scopes.at(-1).replace(/\.params$/, '');
        return scope === 'source' || text.trim() === '' ? null : `${text.trim()}=${scope}`;
      })
      .filter((t) => t !== null);
  });
}

// Each case: lines, and for each line the tokens with a scope of their own.
const cases = [
  [['[global]'], [['[=punctuation.definition.section.begin', 'global=entity.name.section', ']=punctuation.definition.section.end']]],
  [['  [log files] ; old'], [['[=punctuation.definition.section.begin', 'log files=entity.name.section',
    ']=punctuation.definition.section.end', '; old=comment.line.ignored']]],
  [['[cut'], [['[cut=invalid.illegal.unclosed-section']]],
  [['    server name = files'], [['server name=variable.other.name', '==keyword.operator.assignment', 'files=string.unquoted.value']]],
  [['x=1'], [['x=variable.other.name', '==keyword.operator.assignment', '1=string.unquoted.value']]],
  // A value keeps ; and #: only whole lines are comments.
  [['path = /a;b # c'], [['path=variable.other.name', '==keyword.operator.assignment', '/a;b # c=string.unquoted.value']]],
  [['; a comment', '   # another'], [[';=punctuation.definition.comment', 'a comment=comment.line'],
    ['#=punctuation.definition.comment', 'another=comment.line']]],
  [['#:schema ../s.json'], [['#:schema=keyword.other.directive.schema', '../s.json=string.unquoted.path']]],
  [['include = extra.conf'], [['include=keyword.control.include', '==keyword.operator.assignment', 'extra.conf=string.unquoted.path']]],
  // A final backslash carries the value onto the next line, comment-like or not.
  [['path = /a \\', '# still the value', 'next = 1'], [
    ['path=variable.other.name', '==keyword.operator.assignment', '/a=string.unquoted.value',
      '\\=constant.character.escape.line-continuation'],
    ['# still the value=string.unquoted.value'],
    ['next=variable.other.name', '==keyword.operator.assignment', '1=string.unquoted.value'],
  ]],
  [['this has no equals'], [['this has no equals=invalid.illegal.line-without-equals']]],
  [['nom  été = café'], [['nom  été=variable.other.name', '==keyword.operator.assignment', 'café=string.unquoted.value']]],
];

const grammar = await loadGrammar();
let failed = 0;
for (const [lines, expected] of cases) {
  try {
    assert.deepEqual(tokenize(grammar, lines), expected);
    console.log(`ok   ${JSON.stringify(lines)}`);
  } catch (error) {
    ++failed;
    console.log(`FAIL ${JSON.stringify(lines)}\n${error.message.replace(/^/gm, '     ')}`);
  }
}
console.log(`${cases.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
