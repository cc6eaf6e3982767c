# SPDX-License-Identifier: MIT
# cmake -DTOOL=params -DFILE=f.conf "-DEDIT=unset|--all|@|SECTION|NAME"
#       -DWORK=dir -P diff_u.cmake (@ stands for the file)
# The dry run's diff of an edit is what diff -u prints for the file and the
# edit's result (the same edit through standard input to standard output):
# the same hunks, with both headers naming FILE.
find_program(DIFF diff)
if(NOT DIFF)
    message(STATUS "no diff here to compare with: skipped")
    return()
endif()
string(REPLACE "|" ";" edit "${EDIT}")
list(TRANSFORM edit REPLACE "^@$" "${FILE}" OUTPUT_VARIABLE on_file)
list(TRANSFORM edit REPLACE "^@$" "-" OUTPUT_VARIABLE on_stdin)
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${TOOL} ${on_file} --dry-run
    OUTPUT_FILE "${WORK}/dry-run.diff" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the dry run exited ${status}")
endif()
execute_process(COMMAND ${TOOL} ${on_stdin}
    INPUT_FILE "${FILE}" OUTPUT_FILE "${WORK}/edited" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the edit exited ${status}")
endif()
execute_process(COMMAND "${DIFF}" -u --label "${FILE}" --label "${FILE}"
        "${FILE}" "${WORK}/edited"
    OUTPUT_FILE "${WORK}/diff-u.diff")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    "${WORK}/diff-u.diff" "${WORK}/dry-run.diff" RESULT_VARIABLE differ)
if(differ)
    execute_process(COMMAND "${DIFF}" -u "${WORK}/diff-u.diff"
        "${WORK}/dry-run.diff" OUTPUT_VARIABLE delta)
    message(FATAL_ERROR "the dry run differs from diff -u:\n${delta}")
endif()
