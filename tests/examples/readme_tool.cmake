# SPDX-License-Identifier: MIT
# cmake -DREADME=README.md -DTOOL=params -DDUMP=params-dump -DROOT=dir
#       [-DSCHEMA=0] -P readme_tool.cmake
# Runs every line of the README's block under "## The params command", with
# the built command (and params-dump), from ROOT: each must exit 0, or N
# where its comment says "exits N"; with SCHEMA=0 (a command without the
# schema layer) the --schema lines exit 2.
file(READ "${README}" readme)
string(REGEX MATCH "## The params command\n\n```sh\n([^`]*)```" block
    "${readme}")
if(NOT block)
    message(FATAL_ERROR
        "${README} has no ```sh block under ## The params command")
endif()
string(REPLACE ";" "\\;" block "${CMAKE_MATCH_1}")
string(REPLACE "\n" ";" lines "${block}")
set(ran 0)
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    set(expected 0)
    if(line MATCHES "# .*exits ([0-9]+)")
        set(expected ${CMAKE_MATCH_1})
    endif()
    if(line MATCHES " --schema " AND DEFINED SCHEMA AND NOT SCHEMA)
        set(expected 2)
    endif()
    if(line MATCHES "^params-dump")
        string(REGEX REPLACE "^params-dump" "\"${DUMP}\"" command "${line}")
    else()
        string(REGEX REPLACE "^params" "\"${TOOL}\"" command "${line}")
    endif()
    execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY "${ROOT}"
        OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
    if(NOT status EQUAL expected)
        message(FATAL_ERROR "README: `${line}` exited ${status}, not ${expected}:\n${err}")
    endif()
    math(EXPR ran "${ran} + 1")
endforeach()
if(ran EQUAL 0)
    message(FATAL_ERROR "no command in the README's params block")
endif()
message(STATUS "${ran} README commands ran as documented")
