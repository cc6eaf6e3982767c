// SPDX-License-Identifier: MIT
// What the server's answers are checked against: the params command run on
// the same bytes (lint's SARIF, fmt's output), with lint's 1-based lines
// (counted by line feeds) and byte columns turned into protocol positions.
import { spawnSync } from 'node:child_process';
import * as path from 'node:path';
import { pathToFileURL } from 'node:url';

export function fileUri(file) {
  return pathToFileURL(file).href;
}

// Runs the params command; its status must be one of `okStatuses`.
export function runParams(params, args, { cwd, input, okStatuses = [0] } = {}) {
  const run = spawnSync(params, args, { cwd, input, maxBuffer: 64 << 20 });
  if (run.error) throw run.error;
  if (!okStatuses.includes(run.status)) {
    throw new Error(`params ${args.join(' ')}: exit ${run.status}: ${run.stderr}`);
  }
  return run.stdout;
}

// Every finding of `params lint` on `file`, as {file, line, column, rule,
// level}: `file` absolute, line and column 1-based, the column in bytes.
// The lint exits 1 when it finds something, 3 when a file stops its parse.
export function lintFindings(params, file, extraArgs = []) {
  const cwd = path.dirname(file);
  const sarif = JSON.parse(
    runParams(params, ['lint', '--format=sarif', ...extraArgs, path.basename(file)], {
      cwd,
      okStatuses: [0, 1, 3],
    }).toString('utf8'),
  );
  return sarif.runs[0].results.map((result) => {
    const where = result.locations[0].physicalLocation;
    return {
      file: path.resolve(cwd, where.artifactLocation.uri),
      line: where.region.startLine,
      column: where.region.startColumn,
      rule: result.ruleId,
      level: result.level,
    };
  });
}

// The byte offset of lint's (line, column): lines end at line feeds only.
function byteOffset(bytes, line, column) {
  let offset = 0;
  for (let l = 1; l < line; ++l) {
    const lf = bytes.indexOf(0x0a, offset);
    if (lf < 0) throw new Error(`line ${line} is past the end of the text`);
    offset = lf + 1;
  }
  return offset + column - 1;
}

// The protocol position of a byte offset: lines end at CR LF, LF or a lone
// CR, and the character counts UTF-8 bytes or UTF-16 code units.
export function positionOfByte(bytes, offset, encoding) {
  let line = 0;
  let lineStart = 0;
  for (let i = 0; i < offset; ++i) {
    if (bytes[i] === 0x0a || (bytes[i] === 0x0d && bytes[i + 1] !== 0x0a)) {
      ++line;
      lineStart = i + 1;
    }
  }
  // An offset on the CR of a CR LF stays at the end of its line.
  const prefix = bytes.subarray(lineStart, offset);
  const character =
    encoding === 'utf-8' ? prefix.length : utf16Length(prefix.toString('utf8'));
  return { line, character };
}

function utf16Length(text) {
  return text.length; // JavaScript strings count UTF-16 code units
}

export function lintPosition(bytes, line, column, encoding) {
  return positionOfByte(bytes, byteOffset(bytes, line, column), encoding);
}

// A JavaScript string index (UTF-16) of a protocol position in `text`.
export function indexOfPosition(text, position, encoding) {
  let index = 0;
  for (let line = 0; line < position.line; ++line) {
    const next = text.slice(index).search(/\r\n|\r|\n/);
    if (next < 0) return text.length;
    index += next + (text.startsWith('\r\n', index + next) ? 2 : 1);
  }
  if (encoding !== 'utf-8') return index + position.character;
  let bytes = 0;
  while (bytes < position.character && index < text.length) {
    const point = text.codePointAt(index);
    bytes += Buffer.byteLength(String.fromCodePoint(point));
    index += point > 0xffff ? 2 : 1;
  }
  return index;
}

// `text` with the protocol's TextEdits applied: all ranges refer to the
// text before any edit, so they are applied from the last to the first.
export function applyEdits(text, edits, encoding) {
  const spans = edits.map((edit) => ({
    start: indexOfPosition(text, edit.range.start, encoding),
    end: indexOfPosition(text, edit.range.end, encoding),
    newText: edit.newText,
  }));
  spans.sort((a, b) => b.start - a.start || b.end - a.end);
  for (const span of spans) {
    text = text.slice(0, span.start) + span.newText + text.slice(span.end);
  }
  return text;
}

export const severityOfLevel = { error: 1, warning: 2, note: 3 };
