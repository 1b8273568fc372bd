# The Debian packages, made by CPack from the install rules' two components:
# build/packages/tessarolde_<version>_<arch>.deb and
# build/packages/tessarolde-central_<version>_<arch>.deb. Their dependencies
# are computed from the binaries (dpkg-shlibdeps).
set(TESS_DEB_ARCH amd64)
find_program(TESS_DPKG dpkg)
if(TESS_DPKG)
    execute_process(COMMAND ${TESS_DPKG} --print-architecture OUTPUT_VARIABLE TESS_DEB_ARCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessarolde)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tessarolde developers")
set(CPACK_PACKAGE_CONTACT "Tessarolde developers <developers@tessarolde.example.org>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The service's unit and settings go to Debian's places (Install.cmake).
set(CPACK_CUSTOM_INSTALL_VARIABLES "TESS_PACKAGING=1")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL tessarolde central)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TESS_DEB_ARCH})
# Not "games": that section asks for programs in /usr/games, and they go to bin/.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the binaries: cmake/PackageDepends.cmake runs
# dpkg-shlibdeps on the programs and the libraries each package holds, found
# in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageDepends.cmake)
set(CPACK_TESS_PACKAGE_FILES ${CMAKE_BINARY_DIR}/packaging/PackageFiles.cmake)
get_property(TESS_INSTALLED_LIBRARIES GLOBAL PROPERTY TESS_INSTALLED_LIBRARIES)
set(TESS_PACKAGE_FILES_TEXT "set(TESS_PACKAGE_LIBRARY_FOLDERS")
foreach(library ${TESS_INSTALLED_LIBRARIES})
    string(APPEND TESS_PACKAGE_FILES_TEXT " \"$<TARGET_FILE_DIR:${library}>\"")
endforeach()
string(APPEND TESS_PACKAGE_FILES_TEXT ")\n")
foreach(component tessarolde central)
    string(TOUPPER ${component} upper)
    get_property(binaries GLOBAL PROPERTY TESS_PACKAGE_TARGETS_${component})
    string(APPEND TESS_PACKAGE_FILES_TEXT "set(TESS_PACKAGE_BINARIES_${upper}")
    foreach(binary ${binaries})
        string(APPEND TESS_PACKAGE_FILES_TEXT " \"$<TARGET_FILE:${binary}>\"")
    endforeach()
    string(APPEND TESS_PACKAGE_FILES_TEXT ")\n")
endforeach()
file(GENERATE OUTPUT ${CPACK_TESS_PACKAGE_FILES} CONTENT "${TESS_PACKAGE_FILES_TEXT}")

set(CPACK_DEBIAN_TESSAROLDE_PACKAGE_NAME tessarolde)
set(CPACK_DEBIAN_TESSAROLDE_FILE_NAME tessarolde_${PROJECT_VERSION}_${TESS_DEB_ARCH}.deb)
set(CPACK_COMPONENT_TESSAROLDE_DESCRIPTION
    "card table for collectible card games played over a network
Tessarolde is a shared virtual table for two players of a collectible card
game: both load decks, see both tables and every zone, move, tap, count and
annotate cards, chat, keep life and walk the phase bar, and save and reload
games. It enforces no rules. Games are joined directly or found in a lobby.
.
Quillmarch, the deck builder, indexes and searches the card database, edits,
saves and exports decks, and imports deck lists from the clipboard.")
# Sounds play through either of these when one is there.
set(CPACK_DEBIAN_TESSAROLDE_PACKAGE_SUGGESTS "pulseaudio-utils | alsa-utils")

set(CPACK_DEBIAN_CENTRAL_PACKAGE_NAME tessarolde-central)
set(CPACK_DEBIAN_CENTRAL_FILE_NAME tessarolde-central_${PROJECT_VERSION}_${TESS_DEB_ARCH}.deb)
set(CPACK_DEBIAN_CENTRAL_PACKAGE_SECTION net)
# The service user is made with adduser on install; the accounts live in SQLite.
set(CPACK_DEBIAN_CENTRAL_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite")
set(CPACK_COMPONENT_CENTRAL_DESCRIPTION
    "central game server for Tessarolde
TessaroldeCentral keeps the accounts of Tessarolde's lobby, tells each player
its public address and relays the games of players who cannot reach each
other directly.
.
The package installs it as a systemd service that runs as its own system
user, with its data in /var/lib/tessarolde-central and its settings in
/etc/tessarolde-central/central.ini. The service is not started until it is
enabled.")
set(CPACK_DEBIAN_CENTRAL_PACKAGE_CONTROL_EXTRA
    ${TESS_PACKAGING_DIR}/central/conffiles ${TESS_PACKAGING_DIR}/central/postinst
    ${TESS_PACKAGING_DIR}/central/postrm)
set(CPACK_DEBIAN_CENTRAL_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
cpack_add_component(tessarolde DISPLAY_NAME "Tessarolde and Quillmarch")
cpack_add_component(central DISPLAY_NAME "TessaroldeCentral")
