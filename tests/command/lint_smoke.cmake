# SPDX-License-Identifier: MIT
# cmake -DTOOL=params -P lint_smoke.cmake: runs `params lint` over the
# INI-like files of this machine (*.conf, *.ini, *.cfg under /etc and
# /usr/share, readable regular files only). It must finish, exit 0 or 1
# (or 3, when a file there does not parse to its end), never crash, and end
# with its summary line. Where the command has schemas, each file that
# parses must also pass the schema that `params schema infer` writes for it.
file(GLOB_RECURSE candidates LIST_DIRECTORIES false
    /etc/*.conf /etc/*.ini /etc/*.cfg
    /usr/share/*.conf /usr/share/*.ini /usr/share/*.cfg)
set(files "")
foreach(path IN LISTS candidates)
    if(NOT IS_SYMLINK "${path}" AND EXISTS "${path}"
       AND NOT IS_DIRECTORY "${path}")
        file(SIZE "${path}" size)
        if(size LESS 4000000)
            list(APPEND files "${path}")
        endif()
    endif()
endforeach()
list(LENGTH files count)
if(count EQUAL 0)
    message(STATUS "no INI-like files on this machine: nothing to lint")
    return()
endif()
execute_process(COMMAND ${TOOL} lint --color=never ${files}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status MATCHES "^[013]$")
    message(FATAL_ERROR "params lint over ${count} files exited with "
        "${status}:\n${err}")
endif()
string(REGEX MATCH "[0-9]+ problems? \\([0-9]+ errors?, [0-9]+ warnings?\\) in [0-9]+ files?\n$"
    summary "${out}")
if(NOT summary)
    message(FATAL_ERROR "no summary line at the end of the output:\n${out}")
endif()
message(STATUS "${count} files: ${summary}")

execute_process(COMMAND ${TOOL} schema infer /dev/null
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(err MATCHES "without schema support")
    message(STATUS "no schema support: the infer round trip is skipped")
    return()
endif()
string(REPLACE ";" "|" joined "${files}")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DTOOL=${TOOL}"
    "-DWORK=${WORK}" "-DFILES=${joined}" -DSKIP_UNPARSED=ON
    -P "${CMAKE_CURRENT_LIST_DIR}/infer_round_trip.cmake"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the infer round trip failed:\n${out}${err}")
endif()
message(STATUS "${out}")
