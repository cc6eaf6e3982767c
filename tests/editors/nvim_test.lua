-- SPDX-License-Identifier: MIT
-- params lsp through neovim's own client, configured by
-- editors/neovim/params.lua as a user would: the diagnostics neovim shows
-- for realistic.conf, a hover, a fix and a formatting, checked against the
-- params command. Run headless:
--   PARAMS=... FIXTURES=... CONFIG=... nvim --headless -u NONE -i NONE -c 'luafile nvim_test.lua'
local params = vim.env.PARAMS
local work = vim.fn.tempname()
vim.fn.mkdir(work, 'p')
vim.fn.system({ 'cp', '-R', vim.env.FIXTURES .. '/.', work })
local file = work .. '/realistic.conf'
local passed, failed = 0, 0

local function say(text)
  io.stdout:write(text .. '\n')
end

local function check(name, body)
  local ok, err = pcall(body)
  if ok then
    passed = passed + 1
    say('ok   ' .. name)
  else
    failed = failed + 1
    say('FAIL ' .. name .. '\n     ' .. tostring(err))
  end
end

-- A server that quits on its own is reported through vim.notify.
local notified = {}
vim.notify = function(msg, level)
  table.insert(notified, msg)
  say('notify: ' .. tostring(msg))
end

local function run(args, input)
  local out = vim.fn.system(args, input)
  return out, vim.v.shell_error
end

-- lint's findings on `path` as "LINE:COL RULE" with neovim's 0-based line
-- and byte column (lint's are 1-based, the column in bytes).
local function lint_expected(path)
  local out = run({ params, 'lint', '--format=sarif', vim.fn.fnamemodify(path, ':t') .. '' }, nil)
  local sarif = vim.fn.json_decode(out)
  local found = {}
  for _, result in ipairs(sarif.runs[1].results) do
    local where = result.locations[1].physicalLocation
    if where.artifactLocation.uri == vim.fn.fnamemodify(path, ':t') then
      table.insert(found, string.format('%d:%d %s', where.region.startLine - 1, where.region.startColumn - 1, result.ruleId))
    end
  end
  table.sort(found)
  return found
end

local function shown(buf)
  local list = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(list, string.format('%d:%d %s', d.lnum, d.col, tostring(d.code)))
  end
  table.sort(list)
  return list
end

local function same(actual, expected)
  local a, e = table.concat(actual, '\n'), table.concat(expected, '\n')
  assert(a == e, 'neovim shows\n' .. a .. '\nparams lint says\n' .. e)
end

-- Waits until the diagnostics have changed from `before` and then stayed
-- the same for a moment (a server may publish in steps).
local function settled_diagnostics(buf, before)
  local last, stable_since = table.concat(before, '\n'), nil
  vim.wait(20000, function()
    local now = table.concat(shown(buf), '\n')
    if now ~= last then
      last, stable_since = now, vim.loop.now()
    end
    return stable_since ~= nil and vim.loop.now() - stable_since > 500
  end, 50)
  return shown(buf)
end

local function buffer_text(buf)
  local text = table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, true), '\n')
  if vim.api.nvim_buf_get_option(buf, 'eol') then
    text = text .. '\n'
  end
  return text
end

local function line_of(buf, needle)
  for i, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, true)) do
    if line:find(needle, 1, true) then
      return i - 1
    end
  end
  error('no line with ' .. needle)
end

local function main()
  vim.g.params_server_path = params
  vim.cmd('cd ' .. vim.fn.fnameescape(work))
  dofile(vim.env.CONFIG)
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local buf = vim.api.nvim_get_current_buf()
  local original = buffer_text(buf)

  check('the config gives the file the params filetype and a client', function()
    assert(vim.bo[buf].filetype == 'params', 'filetype ' .. vim.bo[buf].filetype)
    assert(vim.wait(10000, function() return vim.tbl_count(vim.lsp.buf_get_clients(buf)) == 1 end, 50), 'no client attached')
  end)

  check('the diagnostics neovim shows are those of params lint', function()
    local diagnostics = settled_diagnostics(buf, {})
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      say(string.format('  %d:%d %s %s: %s', d.lnum + 1, d.col + 1, tostring(d.code), tostring(d.source), d.message))
    end
    same(diagnostics, lint_expected(file))
  end)

  check('hover on a name shows its effective value and where it comes from', function()
    local position = { line = line_of(buf, 'log level = 2'), character = 6 }
    local answers = vim.lsp.buf_request_sync(buf, 'textDocument/hover',
      { textDocument = vim.lsp.util.make_text_document_params(buf), position = position }, 5000)
    assert(answers, 'no answer to hover')
    local _, answer = next(answers)
    assert(answer.result, 'no hover: ' .. vim.inspect(answer))
    local text = table.concat(vim.lsp.util.convert_input_to_markdown_lines(answer.result.contents), '\n')
    say('  hover: ' .. text:gsub('\n', '\n         '))
    local effective = vim.trim(run({ params, 'get', 'realistic.conf', 'global', 'log level' }))
    assert(effective == '1', 'params get says ' .. effective)
    assert(text:find('%f[%d]1%f[%D]'), 'the value 1 in the hover')
    assert(text:find('extra.conf', 1, true), 'extra.conf in the hover')
  end)

  check('a fix clears the diagnostic on its line', function()
    local line = line_of(buf, 'security = share')
    local before = shown(buf)
    vim.api.nvim_buf_set_lines(buf, line, line + 1, true, { '    security = user' })
    local after = settled_diagnostics(buf, before)
    local on_line = function(list)
      return vim.tbl_filter(function(d) return d:find('^' .. line .. ':') end, list)
    end
    assert(#on_line(before) > 0 and #on_line(after) == 0, 'the diagnostic on line ' .. line .. ' is gone')
    -- The bytes the server has, which :write would not keep (it would end
    -- the last line, which has no line end here).
    vim.fn.writefile(vim.split(buffer_text(buf), '\n', { plain = true }), file, 'b')
    same(after, lint_expected(file))
    original = buffer_text(buf)
  end)

  check('formatting gives what params fmt gives', function()
    local expected = run({ params, 'fmt', '-' }, original)
    vim.lsp.buf.formatting_sync(nil, 5000)
    local got = buffer_text(buf)
    assert(got ~= original, 'the file had something to format')
    if got ~= expected then
      local shown, wanted = work .. '/formatted.conf', work .. '/expected.conf'
      vim.fn.writefile(vim.split(got, '\n', { plain = true }), shown, 'b')
      vim.fn.writefile(vim.split(expected, '\n', { plain = true }), wanted, 'b')
      error('neovim has what params fmt does not:\n' .. run({ 'diff', '-u', wanted, shown }))
    end
  end)

  check('the server stops when asked and did not quit on its own', function()
    vim.lsp.stop_client(vim.lsp.get_active_clients())
    assert(vim.wait(5000, function() return #vim.lsp.get_active_clients() == 0 end, 50), 'the server is still running')
    vim.wait(200)
    for _, msg in ipairs(notified) do
      assert(not tostring(msg):find('quit with exit code'), msg)
    end
  end)
end

local ok, err = pcall(main)
if not ok then
  failed = failed + 1
  say('FAIL ' .. tostring(err))
end
vim.fn.delete(work, 'rf')
say(string.format('%d passed, %d failed', passed, failed))
vim.cmd(failed == 0 and 'qall!' or 'cquit 1')
