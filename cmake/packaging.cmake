# Debian package of the programs and their manual pages: `cpack -G DEB` in a build tree (best a
# release one) gives ulktools_<version>_<arch>.deb, installable with apt-get, that lintian
# accepts without an error or a warning. The version has no Debian revision: the package is
# made here, with the sources, so it is a native one and its changelog is changelog.gz.
set(ULK_PACKAGE_MAINTAINER "ulktools maintainers <maintainers@ulktools.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME ulktools)
set(CPACK_PACKAGE_VENDOR "ulktools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ULK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "6502/65816 and Commodore 8-bit cross-development tools")
set(CPACK_PACKAGE_DESCRIPTION
    "Six small command-line programs for cross-development for the 6502 and 65816
processors and for Commodore 8-bit computers:
 - tolven relocates ulk object files to new segment addresses and can write
   a segment's bytes alone;
 - skavo prints what an ulk object file's header says, or the segment end
   addresses as assembler parameters and the start of a next file in ROM;
 - dunnik creates, extends, lists and unpacks run-length coded archives of
   Commodore files;
 - lekta lists tokenised Commodore BASIC V2 programs as text;
 - atkel turns such a listing back into a tokenised program file;
 - vekka lists, extracts, adds, creates, deletes and checks Commodore disk
   and tape images (D64, D71, D81, T64, P00).
Manual pages for each program and for the ulk object file format (ulk(5))
are included.")
set(CPACK_STRIP_FILES ON)

# The copyright file and the changelog come from packaging/debian/; the changelog's newest entry
# and NEWS must name the version being built, or the package would say one thing and the
# programs another.
set(CPACK_ULK_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
file(STRINGS ${CPACK_ULK_DEBIAN_DIR}/changelog ulk_changelog_top LIMIT_COUNT 1)
if(NOT ulk_changelog_top MATCHES "^${PROJECT_NAME} \\(([^)]*)\\) "
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/debian/changelog begins with '${ulk_changelog_top}', "
        "not with an entry for ${PROJECT_NAME} ${PROJECT_VERSION}")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS ulk_news_release REGEX "^[0-9]+\\.[0-9]+\\.[0-9]+ "
    LIMIT_COUNT 1)
string(REGEX MATCH "^[^ ]+" ulk_news_version "${ulk_news_release}")
if(NOT ulk_news_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "NEWS begins with release '${ulk_news_release}', "
        "not with ${PROJECT_VERSION}")
endif()

# Debian's own layout of the documentation is made in the staging tree just before the package
# is built (cmake/debian_docs.cmake), with gzip -9n as policy asks.
find_program(ULK_GZIP gzip)
mark_as_advanced(ULK_GZIP)
set(CPACK_ULK_GZIP ${ULK_GZIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_docs.cmake)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ULK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# dpkg-shlibdeps (dpkg-dev) finds the libraries the programs link; without it, name them.
find_program(ULK_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ULK_DPKG_SHLIBDEPS)
if(ULK_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# ulktools_0.3.0_amd64, as Debian names its packages; other generators use the same stem.
find_program(ULK_DPKG dpkg)
mark_as_advanced(ULK_DPKG)
set(ulk_package_arch ${CMAKE_SYSTEM_PROCESSOR})
if(ULK_DPKG)
    execute_process(COMMAND ${ULK_DPKG} --print-architecture
        OUTPUT_VARIABLE ulk_dpkg_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(ulk_dpkg_arch)
        set(ulk_package_arch ${ulk_dpkg_arch})
    endif()
endif()
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_${ulk_package_arch}")

set(CPACK_GENERATOR DEB)
include(CPack)
