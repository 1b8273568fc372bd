# Install rules (`cmake --install`) and the Debian packages (`make package`).
# Two components: "tessarolde" (both desktop programs, their data and desktop
# files) and "central" (the central game server as a system service).
#
#   bin/                              the programs (the desktop programs link the project's
#                                     libraries in and need no folder of them)
#   lib/<multiarch>/tessarolde-central/  the project's shared libraries the server needs
#   share/tessarolde/                 the bundled data, read only; the programs find it from bin/
#   lib/systemd/system/, etc/tessarolde-central/  the server's unit and settings (see below)
#
# The programs find their libraries through a RUNPATH relative to themselves
# ($ORIGIN), and their data as ../share/tessarolde, so an extracted or moved
# tree works as well as an installed one.
include(GNUInstallDirs)

if(CMAKE_LIBRARY_ARCHITECTURE)
    set(TESS_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
    set(TESS_LIBDIR lib)
endif()
set(TESS_GUI_LIBDIR ${TESS_LIBDIR}/tessarolde)
set(TESS_CENTRAL_LIBDIR ${TESS_LIBDIR}/tessarolde-central)
set(TESS_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# The project's shared libraries a target loads, found through its link
# libraries (a library linked statically into it, or not at all, is none).
function(tess_shared_libraries target out)
    set(seen "")
    set(queue ${target})
    set(found "")
    while(queue)
        list(POP_FRONT queue current)
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(links ${current} ${property})
            if(NOT links)
                continue()
            endif()
            foreach(link ${links})
                string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
                if(NOT TARGET ${link} OR link IN_LIST seen)
                    continue()
                endif()
                list(APPEND seen ${link})
                get_target_property(imported ${link} IMPORTED)
                if(imported)
                    continue()
                endif()
                get_target_property(type ${link} TYPE)
                if(type STREQUAL "SHARED_LIBRARY")
                    list(APPEND found ${link})
                endif()
                list(APPEND queue ${link})
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Programs, with the libraries they need in their component's private folder.
function(tess_install_programs component libdir)
    set(libraries "")
    foreach(program ${ARGN})
        tess_shared_libraries(${program} needed)
        list(APPEND libraries ${needed})
        # A program with the project's libraries linked in needs no RUNPATH;
        # one set anyway leaves the build tree's copy an empty entry (the
        # working folder) to search first for every library.
        if(needed)
            set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${libdir}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES libraries)
    set_property(GLOBAL APPEND PROPERTY TESS_INSTALLED_LIBRARIES ${libraries})
    set_property(GLOBAL APPEND PROPERTY TESS_PACKAGE_TARGETS_${component} ${ARGN} ${libraries})
    install(TARGETS ${ARGN} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    foreach(library ${libraries})
        set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
        install(TARGETS ${library} LIBRARY DESTINATION ${libdir} COMPONENT ${component}
                PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()
endfunction()

tess_install_programs(tessarolde ${TESS_GUI_LIBDIR} Tessarolde Quillmarch)
tess_install_programs(central ${TESS_CENTRAL_LIBDIR} TessaroldeCentral)

# The bundled data as the generator laid it out, without the empty folders
# that only a build tree writes into (an installed copy keeps the user's
# saves and pictures in the user's folders) and without the program icons,
# which go to the icon theme (the programs find them there too).
install(DIRECTORY ${TESS_BUNDLED_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessarolde COMPONENT tessarolde
        PATTERN AppIcons EXCLUDE
        PATTERN Saves EXCLUDE
        PATTERN Pictures EXCLUDE)
# The README the programs open from their "About" menu.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/tessarolde COMPONENT tessarolde)
install(DIRECTORY ${TESS_BUNDLED_DIR}/AppIcons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        COMPONENT tessarolde)
install(FILES ${TESS_PACKAGING_DIR}/org.tessarolde.Tessarolde.desktop
              ${TESS_PACKAGING_DIR}/org.tessarolde.Quillmarch.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT tessarolde)
install(FILES ${TESS_PACKAGING_DIR}/org.tessarolde.tessarolde.metainfo.xml
              ${TESS_PACKAGING_DIR}/org.tessarolde.quillmarch.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT tessarolde)

# Manual pages and the documentation files Debian asks of a package,
# compressed as it asks (gzip -9, no time stamp).
find_program(TESS_GZIP gzip REQUIRED)
set(TESS_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
set(TESS_COMPRESSED "")
function(tess_compressed source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TESS_DOC_BUILD_DIR}
        COMMAND ${TESS_GZIP} -9nc ${source} > ${output}
        DEPENDS ${source} VERBATIM)
    set(TESS_COMPRESSED ${TESS_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()
foreach(page Tessarolde.6 Quillmarch.6 TessaroldeCentral.8)
    tess_compressed(${TESS_PACKAGING_DIR}/${page} ${TESS_DOC_BUILD_DIR}/${page}.gz)
endforeach()
tess_compressed(${TESS_PACKAGING_DIR}/changelog ${TESS_DOC_BUILD_DIR}/changelog.gz)
add_custom_target(tess_docs ALL DEPENDS ${TESS_COMPRESSED})

install(FILES ${TESS_DOC_BUILD_DIR}/Tessarolde.6.gz ${TESS_DOC_BUILD_DIR}/Quillmarch.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT tessarolde)
install(FILES ${TESS_DOC_BUILD_DIR}/TessaroldeCentral.8.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT central)
foreach(component tessarolde central)
    set(package tessarolde)
    if(component STREQUAL "central")
        set(package tessarolde-central)
    endif()
    install(FILES ${TESS_DOC_BUILD_DIR}/changelog.gz ${TESS_PACKAGING_DIR}/copyright
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# The server's service: its unit and its settings file. The package puts them
# where Debian keeps them, /lib/systemd/system and /etc/tessarolde-central
# (Package.cmake sets TESS_PACKAGING for its install), and so does an install
# into /usr; any other prefix keeps them inside it, PREFIX/lib/systemd/system
# and PREFIX/etc/tessarolde-central. The unit names the program and the
# settings file of its own tree, so it is made at install time.
install(CODE "set(TESS_UNIT_TEMPLATE \"${TESS_PACKAGING_DIR}/tessarolde-central.service.in\")
    set(TESS_SETTINGS_FILE \"${TESS_PACKAGING_DIR}/central.ini\")
    set(TESS_UNIT_WORK \"${CMAKE_BINARY_DIR}/packaging\")
    set(TESS_BINDIR \"${CMAKE_INSTALL_BINDIR}\")" COMPONENT central)
install(CODE [[
    if(TESS_PACKAGING OR CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(root "")
        set(TESS_UNIT_SETTINGS "/etc/tessarolde-central/central.ini")
    else()
        set(root "${CMAKE_INSTALL_PREFIX}")
        set(TESS_UNIT_SETTINGS "${CMAKE_INSTALL_PREFIX}/etc/tessarolde-central/central.ini")
    endif()
    set(TESS_UNIT_PROGRAM "${CMAKE_INSTALL_PREFIX}/${TESS_BINDIR}/TessaroldeCentral")
    # A folder of its own per tree: a package and a tree may be made at once.
    string(MD5 tree "${TESS_UNIT_PROGRAM}${TESS_UNIT_SETTINGS}")
    configure_file("${TESS_UNIT_TEMPLATE}" "${TESS_UNIT_WORK}/${tree}/tessarolde-central.service" @ONLY)
    file(INSTALL "${TESS_UNIT_WORK}/${tree}/tessarolde-central.service" DESTINATION "${root}/lib/systemd/system")
    file(INSTALL "${TESS_SETTINGS_FILE}" DESTINATION "${root}/etc/tessarolde-central")
]] COMPONENT central)

include(cmake/Package.cmake)
