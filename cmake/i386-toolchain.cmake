# SPDX-License-Identifier: MIT
# 32-bit x86 (i386) build on an x86_64 Debian host with gcc's multilib
# support (g++-multilib):
#   cmake -B build-i386 --toolchain cmake/i386-toolchain.cmake \
#         -DPARAMS_GTEST_SOURCE_DIR=/usr/src/googletest
# The binaries run natively on the host, so the tests run as usual.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# Look for 32-bit libraries in Debian's multiarch directories.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
