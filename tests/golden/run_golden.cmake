# SPDX-License-Identifier: MIT
# Runs params-dump once and compares what it wrote, byte for byte, with the
# committed expectation. Called by CTest as
#
#   cmake -DTOOL=... -DARGS=a|b|c -DEXPECTED=.../NAME -DACTUAL=.../NAME
#         -DEXIT=N [-DWORKDIR=dir] [-DSTDIN=file] [-DPIPE=file]
#         [-DCHAIN=N] [-DABSOLUTE=1] -P run_golden.cmake
#
# NAME.out holds the expected standard output and NAME.err the expected
# standard error; where either file is absent, that stream must stay empty.
# -DEXPECTED_OUT=FILE takes the standard output from FILE instead, so that
# cases that print one error but different outputs share the error's file. In standard
# error the source line of each log header, "[1] params:Parameter(263)",
# is written "(LINE)", so that editing the parser does not change the
# expectations. STDIN redirects standard input from a file, PIPE feeds the
# file through a pipe. CHAIN=N first writes an include chain of N files
# under WORKDIR/chain-N: level0.conf includes d/level1.conf, which includes
# d/level2.conf relative to its own directory, and so on. ABSOLUTE=1 first
# writes WORKDIR/absolute/top.conf, which includes sub/leaf.conf there by
# its absolute name, which includes near.conf relative to its own
# directory; the absolute name of WORKDIR is then written WORKDIR in both
# outputs.
#
# EMULATOR (a cross-build's, such as Wine) runs the tool; a Windows
# program's text-mode streams end lines with CR LF, which are read as LF.
# BINARY_STDOUT=1: the tool's standard output is binary there (its bytes
# are compared as they are); standard error is still text.
#
# With the environment variable PARAMS_GOLDEN_UPDATE=1 the expectations are
# rewritten from what the tool printed instead (review them before
# committing: they must be what the tool is meant to print).
cmake_minimum_required(VERSION 3.16)

foreach(var TOOL EXPECTED ACTUAL EXIT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "run_golden.cmake: ${var} is not set")
    endif()
endforeach()
if(NOT DEFINED WORKDIR)
    set(WORKDIR .)
endif()
string(REPLACE "|" ";" args "${ARGS}")
if(NOT DEFINED EXPECTED_OUT)
    set(EXPECTED_OUT "${EXPECTED}.out")
endif()

if(DEFINED CHAIN)
    set(dir "${WORKDIR}/chain-${CHAIN}")
    file(REMOVE_RECURSE "${dir}")
    math(EXPR last "${CHAIN} - 1")
    foreach(level RANGE 0 ${last})
        set(text "[level ${level}]\n\tdepth = ${level}\n")
        if(level LESS last)
            math(EXPR next "${level} + 1")
            string(APPEND text "\tinclude = d/level${next}.conf\n")
        endif()
        file(WRITE "${dir}/level${level}.conf" "${text}")
        set(dir "${dir}/d")
    endforeach()
endif()

if(DEFINED ABSOLUTE)
    get_filename_component(workdir_abs "${WORKDIR}" ABSOLUTE)
    set(dir "${workdir_abs}/absolute")
    file(REMOVE_RECURSE "${dir}")
    file(WRITE "${dir}/top.conf"
         "[top]\n\tinclude = ${dir}/sub/leaf.conf\n\tafter = top\n")
    file(WRITE "${dir}/sub/leaf.conf" "[leaf]\n\tinclude = near.conf\n")
    file(WRITE "${dir}/sub/near.conf" "[near]\n\tskipped line\n\tx = 1\n")
endif()

get_filename_component(actual_dir "${ACTUAL}" DIRECTORY)
file(MAKE_DIRECTORY "${actual_dir}")
set(out_file "${ACTUAL}.out")
set(err_file "${ACTUAL}.err")

if(DEFINED PIPE)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E cat "${PIPE}"
        COMMAND ${EMULATOR} "${TOOL}" ${args}
        WORKING_DIRECTORY "${WORKDIR}"
        OUTPUT_FILE "${out_file}" ERROR_FILE "${err_file}"
        RESULT_VARIABLE status)
elseif(DEFINED STDIN)
    execute_process(
        COMMAND ${EMULATOR} "${TOOL}" ${args}
        WORKING_DIRECTORY "${WORKDIR}"
        INPUT_FILE "${STDIN}"
        OUTPUT_FILE "${out_file}" ERROR_FILE "${err_file}"
        RESULT_VARIABLE status)
else()
    execute_process(
        COMMAND ${EMULATOR} "${TOOL}" ${args}
        WORKING_DIRECTORY "${WORKDIR}"
        OUTPUT_FILE "${out_file}" ERROR_FILE "${err_file}"
        RESULT_VARIABLE status)
endif()

if(EMULATOR)
    set(text_streams "${out_file}" "${err_file}")
    if(BINARY_STDOUT)
        set(text_streams "${err_file}")
    endif()
    foreach(stream ${text_streams})
        file(READ "${stream}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${stream}" "${text}")
    endforeach()
endif()
file(READ "${err_file}" err)
string(REGEX REPLACE "(\\[[0-9]+\\] [A-Za-z0-9_]+:[A-Za-z0-9_]+)\\([0-9]+\\)\n"
       "\\1(LINE)\n" err "${err}")
if(DEFINED ABSOLUTE)
    string(REPLACE "${workdir_abs}" "WORKDIR" err "${err}")
    file(READ "${out_file}" out)
    string(REPLACE "${workdir_abs}" "WORKDIR" out "${out}")
    file(WRITE "${out_file}" "${out}")
endif()
file(WRITE "${err_file}" "${err}")

file(SIZE "${out_file}" out_size)

if("$ENV{PARAMS_GOLDEN_UPDATE}" STREQUAL "1")
    if(out_size EQUAL 0)
        file(REMOVE "${EXPECTED_OUT}")
    else()
        configure_file("${out_file}" "${EXPECTED_OUT}" COPYONLY)
    endif()
    if(err STREQUAL "")
        file(REMOVE "${EXPECTED}.err")
    else()
        configure_file("${err_file}" "${EXPECTED}.err" COPYONLY)
    endif()
    message(STATUS "updated ${EXPECTED} (exit status ${status})")
    return()
endif()

set(failures "")
if(NOT status STREQUAL EXIT)
    string(APPEND failures "exit status ${status}, expected ${EXIT}\n")
endif()

find_program(DIFF diff)
function(compare what expected actual)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                    "${expected}" "${actual}" RESULT_VARIABLE differ)
    if(differ)
        if(DIFF)
            execute_process(COMMAND "${DIFF}" -u "${expected}" "${actual}"
                            OUTPUT_VARIABLE delta)
        else()
            file(READ "${actual}" delta)
        endif()
        set(failures "${failures}${what} differs from ${expected}:\n${delta}\n"
            PARENT_SCOPE)
    endif()
endfunction()

if(EXISTS "${EXPECTED_OUT}")
    compare("standard output" "${EXPECTED_OUT}" "${out_file}")
elseif(out_size GREATER 0)
    file(READ "${out_file}" out)
    string(APPEND failures "standard output should be empty, got:\n${out}\n")
endif()
if(EXISTS "${EXPECTED}.err")
    compare("standard error" "${EXPECTED}.err" "${err_file}")
elseif(NOT err STREQUAL "")
    string(APPEND failures "standard error should be empty, got:\n${err}\n")
endif()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
