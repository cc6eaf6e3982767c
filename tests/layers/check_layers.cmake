# SPDX-License-Identifier: MIT
# cmake -DROOT=dir -P check_layers.cmake: fails when a source file includes
# (with quotes) a header that its layer may not see. Each layer may
# include its own private headers (a name without a folder, or its own
# folder's), the public headers of the layers below it, and nothing
# private of another layer; HACKING.md's layout table says the same.
if(NOT DEFINED ROOT)
    message(FATAL_ERROR "check_layers.cmake: ROOT is not set")
endif()

set(public_host "host/(alloc|charset|client|debug|host|loadfile)\\.h")
set(public "base/export\\.h|${public_host}|params/[a-z_]+\\.hp?p?")

# folder;allowed quoted includes (a regex over the whole name)
set(layers
    "include/base|"
    "include/host|base/export\\.h|${public_host}"
    "include/params|${public}"
    "src/host|base/export\\.h|host/[a-z_]+\\.h"
    "src/params|${public}|host/internal\\.h|[a-z_]+\\.h"
    "src/editor|${public}|[a-z_]+\\.h"
    "src/lint|${public}|lint/[a-z_]+\\.h"
    "src/schema|${public}|[a-z_]+\\.h"
    "tools|${public}|[a-z_]+\\.h"
    "python|${public}|[a-z_]+\\.h")

set(failures "")
set(checked 0)
foreach(layer IN LISTS layers)
    string(FIND "${layer}" "|" bar)
    string(SUBSTRING "${layer}" 0 ${bar} folder)
    math(EXPR rest "${bar} + 1")
    string(SUBSTRING "${layer}" ${rest} -1 allowed)
    file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
         "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        if(source MATCHES "/tests/")
            continue() # a tool's tests are tests
        endif()
        math(EXPR checked "${checked} + 1")
        file(STRINGS "${source}" lines REGEX "^#include \"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" name "${line}")
            if("${allowed}" STREQUAL "" OR NOT name MATCHES "^(${allowed})$")
                file(RELATIVE_PATH where "${ROOT}" "${source}")
                list(APPEND failures "${where}: \"${name}\"")
            endif()
        endforeach()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "check_layers.cmake: no source file found under ${ROOT}")
endif()
if(failures)
    string(REPLACE ";" "\n  " listing "${failures}")
    message(FATAL_ERROR "includes that cross a layer:\n  ${listing}")
endif()
message(STATUS "${checked} files keep to their layers")
