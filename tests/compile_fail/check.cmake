# SPDX-License-Identifier: MIT
# cmake -DCOMPILER=c++ -DINCLUDE_DIR=dir -DSOURCE=file -DCASE=n
#       -DEXPECT=regex [-DFLAGS=a|b|c] -P check.cmake
#
# Compiles SOURCE twice with -fsyntax-only: with BAD_HANDLER=0, which must
# succeed without a diagnostic, and with BAD_HANDLER=CASE, which must fail
# with the first error matching EXPECT and every error being one of
# params::process's or params::parse's own static_assert messages (a compiler's trait error
# anywhere in the output means the check did not short-circuit).
foreach(var COMPILER INCLUDE_DIR SOURCE CASE EXPECT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check.cmake: ${var} is required")
    endif()
endforeach()
string(REPLACE "|" ";" flags "${FLAGS}")
set(compile ${COMPILER} -std=c++17 -fsyntax-only ${flags} -I${INCLUDE_DIR}
    ${SOURCE})

execute_process(COMMAND ${compile} -DBAD_HANDLER=0
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "the good handlers do not compile cleanly "
        "(exit ${rc}):\n${out}")
endif()

execute_process(COMMAND ${compile} -DBAD_HANDLER=${CASE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
    message(FATAL_ERROR "case ${CASE} compiled, but must be refused:\n${out}")
endif()

string(REPLACE ";" "," text "${out}")
string(REPLACE "\n" ";" lines "${text}")
set(errors "")
foreach(line IN LISTS lines)
    if(line MATCHES "error:")
        list(APPEND errors "${line}")
    endif()
endforeach()
list(LENGTH errors count)
if(count EQUAL 0)
    message(FATAL_ERROR "case ${CASE} failed without an error line:\n${out}")
endif()
list(GET errors 0 first)
if(NOT first MATCHES "${EXPECT}")
    message(FATAL_ERROR "case ${CASE}: the first error does not match "
        "'${EXPECT}':\n${out}")
endif()
foreach(line IN LISTS errors)
    if(NOT line MATCHES "static.assert.*params::(process|parse): on_(section|parameter) must be callable")
        message(FATAL_ERROR "case ${CASE}: an error that is not ours:\n"
            "${line}\n\nwhole output:\n${out}")
    endif()
endforeach()
