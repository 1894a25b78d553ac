# PCRE2, the engine of Excel 365's functions, as the targets pcre2_8 (narrow
# cells, a byte a character) and pcre2_16 (wide cells, UTF-16). Natively they
# are Debian's libpcre2-dev.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2_8 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(PCRE2_16 REQUIRED IMPORTED_TARGET libpcre2-16)
add_library(pcre2_8 INTERFACE)
target_link_libraries(pcre2_8 INTERFACE PkgConfig::PCRE2_8)
add_library(pcre2_16 INTERFACE)
target_link_libraries(pcre2_16 INTERFACE PkgConfig::PCRE2_16)
