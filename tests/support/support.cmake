# SPDX-License-Identifier: MIT
#
# The test support (recorder, counting allocator, in-memory files, message
# texts, differential runs) as a static library without any test framework,
# so that the unit tests and the fuzz targets share one copy of it.
# params_add_test_support(NAME LIBRARY lib [OPTIONS compile-options...])
# builds it against `lib`: params::params for the tests and the replay
# builds, the instrumented copy of the library for the libFuzzer builds
# (whose coverage and sanitizers must see the support's code too).
include_guard(GLOBAL)

function(params_add_test_support name)
    cmake_parse_arguments(ARG "" "LIBRARY" "OPTIONS" ${ARGN})
    set(dir ${PROJECT_SOURCE_DIR}/tests/support)
    add_library(${name} STATIC ${dir}/recorder.cpp ${dir}/fake_host.cpp
        ${dir}/differential.cpp ${dir}/parse_recorder.cpp
        ${dir}/location_check.cpp)
    # Sources include "support/..." from the directory above.
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PUBLIC ${ARG_LIBRARY})
    target_compile_features(${name} PUBLIC cxx_std_17)
    target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
    set_target_properties(${name} PROPERTIES CXX_EXTENSIONS OFF)
    params_set_warnings(${name})
endfunction()
