# SPDX-License-Identifier: MIT
# cmake -DTOOL=params -DFIXTURE=file -DEXPECTED=file -DWORK=dir
#       [-DWINDOWS=1] -P fmt_files.cmake
# Formats a copy of FIXTURE in WORK in place with `params fmt`: the file
# then holds EXPECTED's bytes and keeps its mode (but on Windows), and `params fmt --check`
# finds nothing more to change.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(name "${FIXTURE}" NAME)
set(conf "${WORK}/${name}")
file(COPY "${FIXTURE}" DESTINATION "${WORK}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
execute_process(COMMAND ${TOOL} fmt "${conf}" RESULT_VARIABLE status
    ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "params fmt exited ${status}: ${err}")
endif()
file(READ "${conf}" after HEX)
file(READ "${EXPECTED}" expected HEX)
if(NOT after STREQUAL expected)
    message(FATAL_ERROR "${conf} does not hold what ${EXPECTED} does")
endif()
execute_process(COMMAND ls -l "${conf}" OUTPUT_VARIABLE mode)
if(NOT mode MATCHES "^-rw-r-----" AND NOT WINDOWS)
    message(FATAL_ERROR "the mode changed: ${mode}")
endif()
execute_process(COMMAND ${TOOL} fmt --check "${conf}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "a second fmt would change it (${status}): ${out}")
endif()
