# SPDX-License-Identifier: MIT
# cmake -DTOOL=params -DCASE=write|concurrent|full-disk -DFIXTURE=file
#       -DWORK=dir [-DWINDOWS=1] -P edit_files.cmake
# Edits a copy of FIXTURE in WORK with the params command:
#   write       the new bytes are the old ones with the one change, and the
#               file keeps its mode (not on Windows, where a POSIX mode
#               is Wine's rendering of an access list);
#   concurrent  eight `params set` at once, each a name of its own: every
#               change is there afterwards;
#   full-disk   on a tmpfs too small for the new value: a non-zero exit,
#               the old file whole and nothing left beside it (needs root
#               to mount; says it is skipped where it cannot);
#   crlf-lint   a section added to edit-crlf.conf (beside FIXTURE), clean
#               for `params lint` before, is clean after.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(conf "${WORK}/edit.conf")

function(run)
    execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE status
        OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(status "${status}" PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "write")
    file(COPY "${FIXTURE}" DESTINATION "${WORK}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
    file(READ "${conf}" before)
    run(set "${conf}" other x 2)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "params set exited ${status}: ${err}")
    endif()
    file(READ "${conf}" after)
    string(REPLACE "x = 1\n" "x = 2\n" expected "${before}")
    if(NOT after STREQUAL expected)
        message(FATAL_ERROR "edited:\n${after}\nexpected:\n${expected}")
    endif()
    execute_process(COMMAND stat -c %a "${conf}" OUTPUT_VARIABLE mode
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT mode STREQUAL "640" AND NOT WINDOWS)
        message(FATAL_ERROR "the mode became ${mode}, not 640")
    endif()
elseif(CASE STREQUAL "concurrent")
    file(COPY "${FIXTURE}" DESTINATION "${WORK}")
    # TOOL may be an emulator and the program: each word quoted.
    set(tool_words "")
    foreach(word ${TOOL})
        string(APPEND tool_words "\"${word}\" ")
    endforeach()
    set(script "")
    foreach(i RANGE 1 8)
        string(APPEND script "${tool_words}set \"$0\" other name${i} value${i} & ")
    endforeach()
    string(APPEND script "wait")
    execute_process(COMMAND sh -c "${script}" "${conf}"
        RESULT_VARIABLE status ERROR_VARIABLE err)
    run(list "${conf}")
    foreach(i RANGE 1 8)
        string(FIND "${out}" "other\tname${i}\tvalue${i}\n" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "name${i} was lost:\n${out}\n${err}")
        endif()
    endforeach()
elseif(CASE STREQUAL "full-disk")
    execute_process(COMMAND mount -t tmpfs -o size=64k params-test "${WORK}"
        RESULT_VARIABLE mounted OUTPUT_QUIET ERROR_QUIET)
    if(NOT mounted EQUAL 0)
        message(STATUS "cannot mount a tmpfs here: skipped")
        return()
    endif()
    file(COPY "${FIXTURE}" DESTINATION "${WORK}")
    file(READ "${conf}" before)
    string(REPEAT "v" 200000 big)
    run(set "${conf}" other x "${big}")
    file(READ "${conf}" after)
    file(GLOB left "${WORK}/*" "${WORK}/.*")
    execute_process(COMMAND umount "${WORK}")
    if(status EQUAL 0)
        message(FATAL_ERROR "params set on a full disk exited 0")
    endif()
    if(NOT after STREQUAL before)
        message(FATAL_ERROR "the file changed on a full disk:\n${after}")
    endif()
    list(LENGTH left count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "left beside the file: ${left}")
    endif()
    message(STATUS "full disk: exit ${status}, ${err}")
elseif(CASE STREQUAL "crlf-lint")
    get_filename_component(fixtures "${FIXTURE}" DIRECTORY)
    file(COPY "${fixtures}/edit-crlf.conf" DESTINATION "${WORK}")
    set(crlf "${WORK}/edit-crlf.conf")
    foreach(step before set after)
        if(step STREQUAL "set")
            run(set "${crlf}" "new section" y 2)
        else()
            run(lint "${crlf}")
        endif()
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${step}: exit ${status}: ${out}${err}")
        endif()
    endforeach()
    file(READ "${crlf}" after HEX)
    # [a] CR LF x = 1 CR LF [new section] CR LF y = 2 CR LF
    if(NOT after STREQUAL "5b615d0d0a78203d20310d0a5b6e65772073656374696f6e5d0d0a79203d20320d0a")
        message(FATAL_ERROR "edited: ${after}")
    endif()
else()
    message(FATAL_ERROR "edit_files.cmake: unknown CASE ${CASE}")
endif()
