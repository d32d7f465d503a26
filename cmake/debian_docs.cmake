# Run by CPack once the files are staged and before the package is made (packaging.cmake names
# it). A Debian package needs its manual pages and changelog compressed with gzip -9n (no name
# and no time stamp in the header, so that two builds give the same bytes) and a copyright file
# in its documentation directory. A plain `cmake --install` stays as it is.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

if(NOT CPACK_ULK_GZIP)
    message(FATAL_ERROR "gzip was not found when the build tree was configured; "
        "the Debian package needs it")
endif()

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${root}/share/doc/${CPACK_PACKAGE_NAME}")

function(gzip_in_place file)
    execute_process(COMMAND "${CPACK_ULK_GZIP}" -9nf "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${CPACK_ULK_GZIP} -9nf ${file}: ${status}")
    endif()
endfunction()

file(GLOB pages LIST_DIRECTORIES false "${root}/share/man/man*/*")
foreach(page ${pages})
    if(NOT page MATCHES "\\.gz$")
        gzip_in_place("${page}")
    endif()
endforeach()

file(MAKE_DIRECTORY "${docdir}")
file(CHMOD "${root}/share/doc" "${docdir}" PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY "${CPACK_ULK_DEBIAN_DIR}/copyright" "${CPACK_ULK_DEBIAN_DIR}/changelog"
    DESTINATION "${docdir}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_in_place("${docdir}/changelog")
