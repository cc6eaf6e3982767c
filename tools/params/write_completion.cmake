# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=params -DSHELL_NAME=bash -DOUTPUT=file -P write_completion.cmake
# Writes `PROGRAM completion SHELL_NAME` to OUTPUT, failing with the
# program.
# PROGRAM may be a list: an emulator, then the program.
execute_process(COMMAND ${PROGRAM} completion "${SHELL_NAME}"
    OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "${PROGRAM} completion ${SHELL_NAME} failed: ${status}")
endif()
