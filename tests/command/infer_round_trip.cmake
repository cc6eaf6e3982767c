# SPDX-License-Identifier: MIT
# cmake -DTOOL=params -DWORK=dir "-DFILES=a.conf|b.conf" [-DSKIP_UNPARSED=ON]
#       -P infer_round_trip.cmake
# `params schema infer FILE` writes a schema that FILE then passes:
# `params lint --schema` reports none of the schema-* rules on it. With
# SKIP_UNPARSED, a file that infer cannot read (exit 3) is skipped.
string(REPLACE "|" ";" files "${FILES}")
file(MAKE_DIRECTORY "${WORK}")
set(checked 0)
set(skipped 0)
foreach(path IN LISTS files)
    set(schema "${WORK}/inferred.schema.json")
    execute_process(COMMAND ${TOOL} schema infer "${path}"
        RESULT_VARIABLE status OUTPUT_FILE "${schema}" ERROR_VARIABLE err)
    if(status EQUAL 3 AND SKIP_UNPARSED)
        math(EXPR skipped "${skipped} + 1")
        continue()
    endif()
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "params schema infer ${path} exited ${status}:\n${err}")
    endif()
    execute_process(COMMAND ${TOOL} lint --color=never --schema "${schema}"
            "${path}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status MATCHES "^[013]$")
        message(FATAL_ERROR "lint --schema on ${path} exited ${status}:\n${err}")
    endif()
    if(out MATCHES "\\[schema-[a-z-]+\\]")
        message(FATAL_ERROR "${path} does not pass the schema inferred from "
            "it:\n${out}")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0 AND NOT SKIP_UNPARSED)
    message(FATAL_ERROR "no file checked")
endif()
message(STATUS "${checked} files pass the schema inferred from them "
    "(${skipped} skipped: they do not parse)")
