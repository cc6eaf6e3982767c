-- SPDX-License-Identifier: MIT
-- params lsp in neovim 0.7 or later, with its built-in client and no
-- plugin: copy these lines into init.lua (or :luafile this file there).
-- vim.g.params_server_path names the command when `params` is not on PATH.

-- The files params reads: the `params` filetype overrides conf and dosini.
vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
  pattern = { '*.conf', '*.ini', '*.cfg', '*.params', 'smb.conf' },
  command = 'set filetype=params',
})

-- The keys of the buffers the server serves (neovim 0.10 maps K itself).
local function map_keys(buf)
  local function map(lhs, rhs)
    vim.api.nvim_buf_set_keymap(buf, 'n', lhs, '<cmd>lua ' .. rhs .. '<CR>', { noremap = true, silent = true })
  end
  map('K', 'vim.lsp.buf.hover()')
  map('gd', 'vim.lsp.buf.definition()')
  map('gr', 'vim.lsp.buf.references()')
  map('<leader>f', '(vim.lsp.buf.format or vim.lsp.buf.formatting)()')
  map('<leader>a', 'vim.lsp.buf.code_action()')
  vim.api.nvim_buf_set_option(buf, 'omnifunc', 'v:lua.vim.lsp.omnifunc')
end

-- One server for every params buffer; started again if it has stopped.
local params_client
vim.api.nvim_create_autocmd('FileType', {
  pattern = 'params',
  callback = function(args)
    if not (params_client and vim.lsp.get_client_by_id(params_client)) then
      params_client = vim.lsp.start_client({
        name = 'params',
        cmd = { vim.g.params_server_path or 'params', 'lsp' },
        root_dir = vim.fn.getcwd(),
        -- init_options = { schema = '/path/to/schema.json' },
      })
    end
    if params_client then
      vim.lsp.buf_attach_client(args.buf, params_client)
      map_keys(args.buf)
    end
  end,
})
