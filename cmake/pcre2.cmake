# PCRE2, the engine of Excel 365's functions, as the targets pcre2_8 (narrow
# cells, a byte a character) and pcre2_16 (wide cells, UTF-16). Natively they
# are Debian's libpcre2-dev. The Windows builds build them, static and with
# the JIT compiler, from Debian's source package of the same release, fetched
# once per clone by scripts/pcre2-source.sh and built once per build directory
# as a project of its own, so that this project's warnings and their -Werror do
# not apply to PCRE2's sources.
if(NOT WIN32)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(PCRE2_8 REQUIRED IMPORTED_TARGET libpcre2-8)
    pkg_check_modules(PCRE2_16 REQUIRED IMPORTED_TARGET libpcre2-16)
    add_library(pcre2_8 INTERFACE)
    target_link_libraries(pcre2_8 INTERFACE PkgConfig::PCRE2_8)
    add_library(pcre2_16 INTERFACE)
    target_link_libraries(pcre2_16 INTERFACE PkgConfig::PCRE2_16)
    return()
endif()

execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/pcre2-source.sh
    OUTPUT_VARIABLE pcre2_source OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

# A distributor of regex.xll ships PCRE2's licence with it: here it lies beside the add-in.
configure_file(${pcre2_source}/LICENCE ${CMAKE_BINARY_DIR}/PCRE2-LICENCE.txt COPYONLY)

include(ExternalProject)
set(pcre2_prefix ${CMAKE_BINARY_DIR}/pcre2)
ExternalProject_Add(pcre2_build
    SOURCE_DIR ${pcre2_source}
    PREFIX ${pcre2_prefix}
    INSTALL_DIR ${pcre2_prefix}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
        -DBUILD_SHARED_LIBS=OFF
        -DBUILD_STATIC_LIBS=ON
        -DPCRE2_BUILD_PCRE2_8=ON
        -DPCRE2_BUILD_PCRE2_16=ON
        -DPCRE2_BUILD_PCRE2_32=OFF
        -DPCRE2_SUPPORT_JIT=ON
        -DPCRE2_SUPPORT_UNICODE=ON
        -DPCRE2_BUILD_PCRE2GREP=OFF
        -DPCRE2_BUILD_TESTS=OFF
        -DPCRE2_SHOW_REPORT=OFF
    BUILD_BYPRODUCTS <INSTALL_DIR>/lib/libpcre2-8.a <INSTALL_DIR>/lib/libpcre2-16.a
    LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# The imported targets name the include directory before the build has made it.
file(MAKE_DIRECTORY ${pcre2_prefix}/include)
foreach(width 8 16)
    add_library(pcre2_${width} STATIC IMPORTED)
    set_target_properties(pcre2_${width} PROPERTIES
        IMPORTED_LOCATION ${pcre2_prefix}/lib/libpcre2-${width}.a
        INTERFACE_INCLUDE_DIRECTORIES ${pcre2_prefix}/include
        INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
    add_dependencies(pcre2_${width} pcre2_build)
endforeach()
