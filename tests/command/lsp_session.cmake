# SPDX-License-Identifier: MIT
# cmake -DTOOL=params -DWORK=dir -P lsp_session.cmake
# `params lsp` over its standard input and output, as an editor starts it:
# initialize, a document opened, its outline asked for, shutdown and exit.
# The answers must come framed with their exact byte counts, the outline's
# section among them, and the server must end with status 0. (CMake reads
# a CR LF as LF, so the headers are read so, and the file's own size
# checks that each header did end with CR LF CR LF.)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(messages
    [=[{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}]=]
    [=[{"jsonrpc":"2.0","method":"initialized","params":{}}]=]
    [=[{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///w/a.conf","languageId":"ini","version":1,"text":"[a]\r\nx = 1\r\nnot a parameter\r\n"}}}]=]
    [=[{"jsonrpc":"2.0","id":3,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file:///w/a.conf"}}}]=]
    [=[{"jsonrpc":"2.0","id":2,"method":"shutdown"}]=]
    [=[{"jsonrpc":"2.0","method":"exit"}]=])
set(input "")
foreach(message IN LISTS messages)
    string(LENGTH "${message}" length)
    string(APPEND input "Content-Length: ${length}\r\n\r\n${message}")
endforeach()
file(WRITE "${WORK}/input" "${input}")
execute_process(COMMAND ${TOOL} lsp INPUT_FILE "${WORK}/input"
    OUTPUT_FILE "${WORK}/output" ERROR_VARIABLE err RESULT_VARIABLE status
    TIMEOUT 30)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "params lsp exited ${status}: ${err}")
endif()
file(READ "${WORK}/output" out)
file(SIZE "${WORK}/output" output_size)
# Each answer's header gives its body's length in bytes: read them in turn.
set(rest "${out}")
set(bodies "")
set(framed_size 0)
while(NOT rest STREQUAL "")
    if(NOT rest MATCHES "^Content-Length: ([0-9]+)\n\n")
        message(FATAL_ERROR "not a framed message at: ${rest}")
    endif()
    set(length ${CMAKE_MATCH_1})
    string(LENGTH "${CMAKE_MATCH_0}" header)
    math(EXPR framed_size "${framed_size} + ${header} + 2 + ${length}")
    string(SUBSTRING "${rest}" ${header} ${length} body)
    string(LENGTH "${body}" got)
    if(NOT got EQUAL length)
        message(FATAL_ERROR "a body of ${got} bytes, framed as ${length}")
    endif()
    math(EXPR next "${header} + ${length}")
    string(SUBSTRING "${rest}" ${next} -1 rest)
    list(APPEND bodies "${body}")
endwhile()
if(NOT framed_size EQUAL output_size)
    message(FATAL_ERROR "${output_size} bytes, framed as ${framed_size}")
endif()
string(JOIN "\n" all ${bodies})
foreach(want [["id":1,"jsonrpc":"2.0","result":{"capabilities"]]
             [["id":3,"jsonrpc":"2.0","result":[{]] [["name":"[a]"]] [["name":"x"]]
             [["id":2,"jsonrpc":"2.0","result":null]])
    string(FIND "${all}" "${want}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no ${want} in the answers:\n${all}")
    endif()
endforeach()
