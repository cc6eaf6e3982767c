# SPDX-License-Identifier: MIT
# Warnings for the project's own targets only; consumers get none of these.
function(params_set_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
            $<$<BOOL:${PARAMS_WERROR}>:-Werror>)
    endif()
endfunction()

option(PARAMS_WERROR "Treat warnings as errors" OFF)
