# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=... -DINPUT=... -DEXPECTED=... -DWORKDIR=... -P run_example.cmake
# Runs PROGRAM INPUT in WORKDIR; passes when it exits 0 and its standard
# output is EXPECTED's text.
execute_process(COMMAND "${PROGRAM}" "${INPUT}"
    WORKING_DIRECTORY "${WORKDIR}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} exited with ${status}:\n${err}")
endif()
if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${PROGRAM} printed:\n${out}\nexpected:\n${expected}")
endif()
