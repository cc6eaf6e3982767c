# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=... -DINPUT=... -DEXPECTED=... -DWORKDIR=...
#       [-DEMULATOR=...] -P run_example.cmake
# Runs PROGRAM INPUT in WORKDIR (through EMULATOR, Wine for a Windows
# build); passes when it exits 0 and its standard output is EXPECTED's text.
# A Windows program's standard output is text: each newline comes out as
# CR LF, which is taken back.
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" "${INPUT}"
    WORKING_DIRECTORY "${WORKDIR}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
if(EMULATOR)
    string(REPLACE "\r\n" "\n" out "${out}")
endif()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} exited with ${status}:\n${err}")
endif()
if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${PROGRAM} printed:\n${out}\nexpected:\n${expected}")
endif()
