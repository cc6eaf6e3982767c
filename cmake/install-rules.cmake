# SPDX-License-Identifier: MIT
# Install rules and the exported package.
#
# Installed layout (prefix-relative):
#   include/params-VERSION/params/*.h, *.hpp   the parser and its C++ wrapper
#   include/params-VERSION/host/*.h            the host layer
#   include/params-VERSION/base/export.h       what both use
#   LIBDIR/libparams.a (or .so)
#   LIBDIR/cmake/params/                       find_package(params CONFIG)
#   LIBDIR/pkgconfig/params.pc                 pkg-config --cflags --libs params
#   LIBDIR/libparams_schema.a, params/schema.hpp  the schema layer, when built
#                                              (component params_Schema;
#                                              find_package(params CONFIG
#                                              COMPONENTS schema))
#
# The headers go under a versioned directory so that the generic host/ folder
# never lands directly in a shared include path; the target's include
# directory and the .pc file's Cflags point there, so consumers write
# #include <params/params.h> either way.

include(CMakePackageConfigHelpers)

set(params_include_subdir "params-${PROJECT_VERSION}")
set(params_cmake_dir "${CMAKE_INSTALL_LIBDIR}/cmake/params")
set(params_pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

install(TARGETS params_params
    EXPORT paramsTargets
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT params_Development
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT params_Runtime
            NAMELINK_COMPONENT params_Development
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT params_Runtime)

# The public headers, listed one by one: a header added to include/ is
# installed only once it is named here, and nothing private ever is.
set(params_public_headers
    base/export.h
    params/defaults.h
    params/params.h
    params/params.hpp
    params/edit.h
    params/edit.hpp
    params/convert.hpp
    params/document.hpp
    params/record.hpp
    params/lint.h
    params/lint.hpp
    params/doc.h
    host/host.h
    host/alloc.h
    host/charset.h
    host/client.h
    host/debug.h
    host/loadfile.h)
foreach(header IN LISTS params_public_headers)
    get_filename_component(header_dir "${header}" DIRECTORY)
    install(FILES "${PROJECT_SOURCE_DIR}/include/${header}"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${params_include_subdir}/${header_dir}"
        COMPONENT params_Development)
endforeach()

# The schema layer, an optional part: built only when valijson and
# nlohmann-json are found (src/schema/), and exported apart, so that the
# package's config file offers it only where it was installed.
if(TARGET params_schema)
    install(TARGETS params_schema
        EXPORT paramsSchemaTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT params_Schema)
    install(FILES "${PROJECT_SOURCE_DIR}/include/params/schema.hpp"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${params_include_subdir}/params"
        COMPONENT params_Schema)
endif()

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
    DESTINATION "${CMAKE_INSTALL_DOCDIR}"
    COMPONENT params_Development)

# One config file serves the install tree and the build tree: it only
# includes the targets file that sits beside it.
configure_package_config_file(
    "${PROJECT_SOURCE_DIR}/cmake/paramsConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/paramsConfig.cmake"
    INSTALL_DESTINATION "${params_cmake_dir}")
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/paramsConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)

install(FILES
        "${PROJECT_BINARY_DIR}/paramsConfig.cmake"
        "${PROJECT_BINARY_DIR}/paramsConfigVersion.cmake"
    DESTINATION "${params_cmake_dir}"
    COMPONENT params_Development)
install(EXPORT paramsTargets
    NAMESPACE params::
    DESTINATION "${params_cmake_dir}"
    COMPONENT params_Development)

# Build-tree export: a project that takes params through add_subdirectory()
# or FetchContent can export its own targets that link params::params, and
# find_package(params CONFIG) also works with params_DIR set to this build
# directory, without installing.
export(EXPORT paramsTargets
    NAMESPACE params::
    FILE "${PROJECT_BINARY_DIR}/paramsTargets.cmake")
if(TARGET params_schema)
    install(EXPORT paramsSchemaTargets
        NAMESPACE params::
        DESTINATION "${params_cmake_dir}"
        COMPONENT params_Schema)
    export(EXPORT paramsSchemaTargets
        NAMESPACE params::
        FILE "${PROJECT_BINARY_DIR}/paramsSchemaTargets.cmake")
endif()

# pkg-config. The library is C++, so a C program linking the static archive
# also needs the C++ runtime: whatever the C++ compiler links implicitly that
# the C compiler does not (libstdc++ and libm with GCC). For a static library
# those go in Libs, since every consumer needs them; a shared library carries
# them itself, so they go in Libs.private.
set(params_pc_runtime "")
foreach(lib IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
    if(NOT lib IN_LIST CMAKE_C_IMPLICIT_LINK_LIBRARIES)
        if(IS_ABSOLUTE "${lib}" OR lib MATCHES "^-")
            list(APPEND params_pc_runtime "${lib}")
        else()
            list(APPEND params_pc_runtime "-l${lib}")
        endif()
    endif()
endforeach()
list(REMOVE_DUPLICATES params_pc_runtime)
list(JOIN params_pc_runtime " " params_pc_runtime)
get_target_property(params_library_type params_params TYPE)
if(params_library_type STREQUAL "STATIC_LIBRARY")
    set(PARAMS_PC_LIBS_EXTRA "${params_pc_runtime}")
    set(PARAMS_PC_LIBS_PRIVATE "")
else()
    set(PARAMS_PC_LIBS_EXTRA "")
    set(PARAMS_PC_LIBS_PRIVATE "${params_pc_runtime}")
endif()

# The .pc file is written at install time, so that its prefix is the one
# actually installed into (cmake --install build --prefix DIR), not the one
# configured. An absolute CMAKE_INSTALL_LIBDIR or INCLUDEDIR is used as it is.
install(CODE "
set(PARAMS_PC_LIBDIR_SETTING [[${CMAKE_INSTALL_LIBDIR}]])
set(PARAMS_PC_INCLUDEDIR_SETTING [[${CMAKE_INSTALL_INCLUDEDIR}]])
set(PARAMS_PC_INCLUDE_SUBDIR [[${params_include_subdir}]])
set(PARAMS_PC_PKGCONFIG_DIR [[${params_pkgconfig_dir}]])
set(PARAMS_PC_TEMPLATE [[${PROJECT_SOURCE_DIR}/cmake/params.pc.in]])
set(PARAMS_PC_SCRATCH [[${PROJECT_BINARY_DIR}/params-install.pc]])
set(PARAMS_PC_VERSION [[${PROJECT_VERSION}]])
set(PARAMS_PC_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
set(PARAMS_PC_LIBS_EXTRA [[${PARAMS_PC_LIBS_EXTRA}]])
set(PARAMS_PC_LIBS_PRIVATE [[${PARAMS_PC_LIBS_PRIVATE}]])
" COMPONENT params_Development)
install(CODE [[
set(PARAMS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
if(IS_ABSOLUTE "${PARAMS_PC_LIBDIR_SETTING}")
    set(PARAMS_PC_LIBDIR "${PARAMS_PC_LIBDIR_SETTING}")
else()
    set(PARAMS_PC_LIBDIR "\${exec_prefix}/${PARAMS_PC_LIBDIR_SETTING}")
endif()
if(IS_ABSOLUTE "${PARAMS_PC_INCLUDEDIR_SETTING}")
    set(PARAMS_PC_INCLUDEDIR "${PARAMS_PC_INCLUDEDIR_SETTING}")
else()
    set(PARAMS_PC_INCLUDEDIR "\${prefix}/${PARAMS_PC_INCLUDEDIR_SETTING}")
endif()
if(IS_ABSOLUTE "${PARAMS_PC_PKGCONFIG_DIR}")
    set(params_pc_destination "${PARAMS_PC_PKGCONFIG_DIR}")
else()
    set(params_pc_destination "${CMAKE_INSTALL_PREFIX}/${PARAMS_PC_PKGCONFIG_DIR}")
endif()
configure_file("${PARAMS_PC_TEMPLATE}" "${PARAMS_PC_SCRATCH}" @ONLY)
file(INSTALL DESTINATION "${params_pc_destination}" TYPE FILE
     RENAME params.pc FILES "${PARAMS_PC_SCRATCH}")
]] COMPONENT params_Development)
