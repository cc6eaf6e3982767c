# SPDX-License-Identifier: MIT
# cmake -DREADME=README.md -DEXAMPLES=examples -P readme_blocks.cmake
# The README's ```c and ```cpp blocks must be examples/lookup.c and
# examples/list.cpp, less their licence line, so that what readers copy is
# what the tests build and run.
file(READ "${README}" readme)
set(example_c lookup.c)
set(example_cpp list.cpp)
foreach(lang c cpp)
    string(REGEX MATCH "```${lang}\n([^`]*)```" block "${readme}")
    if(NOT block)
        message(FATAL_ERROR "${README} has no ```${lang} block")
    endif()
    set(block "${CMAKE_MATCH_1}")
    file(READ "${EXAMPLES}/${example_${lang}}" source)
    string(REGEX REPLACE "^[^\n]*SPDX-License-Identifier[^\n]*\n" "" source
        "${source}")
    if(NOT block STREQUAL source)
        message(FATAL_ERROR "the README's ```${lang} block is not "
            "${EXAMPLES}/${example_${lang}}:\n--- README\n${block}--- file\n${source}")
    endif()
endforeach()
