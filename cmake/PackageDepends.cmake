# Included by cpack (CPACK_PROJECT_CONFIG_FILE): each package's dependencies,
# computed from its binaries by dpkg-shlibdeps, as Debian's own tools do.
# CPack's own computation lists every file of a package in a CMake list,
# which the card files' names (holding "]") break.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
# Written by the build: the binaries of each package and the folders of the
# project's own libraries.
include(${CPACK_TESS_PACKAGE_FILES})

find_program(TESS_SHLIBDEPS dpkg-shlibdeps)
if(NOT TESS_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing: install dpkg-dev (scripts/install-deps does).")
endif()
# dpkg-shlibdeps reads a debian/control as a package build would have it.
set(work ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "Source: tessarolde\n\nPackage: tessarolde\nArchitecture: any\n")

foreach(component TESSAROLDE CENTRAL)
    set(arguments -O)
    foreach(folder ${TESS_PACKAGE_LIBRARY_FOLDERS})
        list(APPEND arguments -l${folder})
    endforeach()
    foreach(file ${TESS_PACKAGE_BINARIES_${component}})
        list(APPEND arguments -e${file})
    endforeach()
    execute_process(COMMAND ${TESS_SHLIBDEPS} ${arguments} WORKING_DIRECTORY ${work}
                    OUTPUT_VARIABLE found ERROR_VARIABLE problems RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-shlibdeps failed for ${component}: ${problems}")
    endif()
    string(REGEX MATCH "shlibs:Depends=([^\n]*)" line "${found}")
    set(depends "${CMAKE_MATCH_1}")
    if(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS)
        set(depends "${depends}, ${CPACK_DEBIAN_${component}_PACKAGE_DEPENDS}")
    endif()
    set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${depends}")
endforeach()
