# SPDX-License-Identifier: MIT
# cmake -DNM=nm -DLIBRARY=path [-DINTERNAL=header] -P exported_symbols.cmake:
# fails unless every global symbol that LIBRARY defines is pm_process or
# starts with params_ (or, for C++, lies in namespace params), so that no
# name of ours can clash with one of the host program's. With INTERNAL (for
# a shared library), it also fails when the library exports any params_
# function that the header declares: those calls are the library's own.
execute_process(COMMAND "${NM}" -g --defined-only "${LIBRARY}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(seen 0)
set(stray "")
foreach(line IN LISTS lines)
    # "ADDRESS TYPE NAME"; archive member headers ("file.o:") and blank
    # lines carry no symbol.
    if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ ]+)$")
        set(type "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        math(EXPR seen "${seen} + 1")
        # Weak definitions are inline functions that every unit using them
        # may emit (an unoptimised build keeps the standard library's), and
        # unique ones ("u") the static variables inside such functions: the
        # linker merges them with the program's own copies.
        if(type MATCHES "^[WwVvu]$")
            continue()
        endif()
        # The internal C++ functions that the library's units share (const
        # member functions too), and their thread-local wrappers, in a
        # static library.
        if(name MATCHES "^_Z(TW|TH|GV)?NK?6params")
            continue()
        endif()
        # A name with a dot in it is none that C or C++ code can declare:
        # the toolchain's own (i386's PIC thunks, unwinding references,
        # AddressSanitizer's ODR indicators), hidden or tied to ours.
        if(NOT name STREQUAL "pm_process" AND NOT name MATCHES "^params_"
           AND NOT name MATCHES "[.]")
            list(APPEND stray "${name}")
        endif()
    endif()
endforeach()
if(seen EQUAL 0)
    message(FATAL_ERROR "no symbols read from ${LIBRARY}:\n${listing}")
endif()
if(stray)
    message(FATAL_ERROR "${LIBRARY} exports names without the params_ prefix: ${stray}")
endif()
if(INTERNAL)
    file(READ "${INTERNAL}" header)
    # The declarations: a line that starts with the return type, so that a
    # call named in a comment (" * ... params_parse() ...") is none.
    string(REGEX MATCHALL "\n[a-z][a-z_ ]*[ *]params_[a-z_]+\\(" decls
        "\n${header}")
    set(calls "")
    foreach(decl IN LISTS decls)
        string(REGEX REPLACE ".*(params_[a-z_]+\\()$" "\\1" call "${decl}")
        list(APPEND calls "${call}")
    endforeach()
    if(NOT calls)
        message(FATAL_ERROR "no params_ function found in ${INTERNAL}")
    endif()
    foreach(call IN LISTS calls)
        string(REPLACE "(" "" call "${call}")
        if(listing MATCHES "[ \n]${call}\n")
            list(APPEND exported_internal "${call}")
        endif()
    endforeach()
    if(exported_internal)
        message(FATAL_ERROR "${LIBRARY} exports the internal calls of "
            "${INTERNAL}: ${exported_internal}")
    endif()
    list(LENGTH calls internal_count)
    message(STATUS "${LIBRARY}: none of the ${internal_count} calls of "
        "${INTERNAL} exported")
endif()
message(STATUS "${LIBRARY}: ${seen} symbols, all pm_process or params_*")
