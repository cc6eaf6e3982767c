# SPDX-License-Identifier: MIT
# 64-bit Windows cross-build with MinGW-w64 on a Debian host
# (g++-mingw-w64-x86-64-posix: the posix thread model, which std::thread and
# std::mutex need), through the mingw preset:
#   cmake --preset mingw
# The programs are linked statically, so they run under Wine (wine64) with no
# MinGW runtime DLL beside them; CTest runs them through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(params_mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${params_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${params_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${params_mingw_triplet}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Headers and libraries come from the MinGW tree. The header-only packages
# that the tools and tests use (CLI11, nlohmann-json, valijson, dtl) are the
# host's, but their CMake packages name /usr/include, where the host's C
# library headers would shadow MinGW's. So they are seen through a root of
# their own in the build directory, which links just their folders.
set(params_host_root ${CMAKE_BINARY_DIR}/host-headers)
foreach(path include/CLI include/nlohmann include/valijson include/dtl
        share/cmake/CLI11 share/cmake/nlohmann_json share/cmake/valijson)
    if(EXISTS /usr/${path} AND NOT EXISTS ${params_host_root}/${path})
        get_filename_component(parent ${params_host_root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK /usr/${path} ${params_host_root}/${path} SYMBOLIC)
    endif()
endforeach()
set(CMAKE_FIND_ROOT_PATH /usr/${params_mingw_triplet} ${params_host_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(params_wine NAMES wine64 wine HINTS /usr/lib/wine)
if(params_wine)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${params_wine})
endif()
