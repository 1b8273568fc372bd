# Every project header compiles on its own: one generated source per header
# that includes only it (twice, so a missing include guard shows too). The
# objects are built with the rest and linked into nothing; no precompiled
# header, or it would hide a missing include.
set(TESS_HEADER_FOLDERS platform core session saves gamesetup connection settings tableview actions
    decks lobby deckbuilder central app fuzz tests bench)
set(TESS_HEADER_GLOBS "")
foreach(folder ${TESS_HEADER_FOLDERS})
    list(APPEND TESS_HEADER_GLOBS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
endforeach()
file(GLOB_RECURSE TESS_HEADERS CONFIGURE_DEPENDS ${TESS_HEADER_GLOBS})

set(TESS_HEADER_CHECK_SOURCES "")
foreach(header ${TESS_HEADERS})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${header})
    string(REGEX REPLACE "[/.]" "_" stem "${rel}")
    set(source ${CMAKE_BINARY_DIR}/header_check/${stem}.cpp)
    file(GENERATE OUTPUT ${source} CONTENT "#include \"${rel}\"\n#include \"${rel}\"\n")
    list(APPEND TESS_HEADER_CHECK_SOURCES ${source})
endforeach()

add_library(header_check OBJECT ${TESS_HEADER_CHECK_SOURCES})
target_link_libraries(header_check PRIVATE tessarolde_ui quillmarch_ui central test_support fuzz_table)
if(benchmark_FOUND)
    target_link_libraries(header_check PRIVATE benchmark::benchmark)
endif()
# Only parsing matters here.
target_compile_options(header_check PRIVATE -O0 -g0)
set_target_properties(header_check PROPERTIES AUTOMOC OFF)

# The check names every include that reaches up, and only those.
add_test(NAME layout/includes_caught COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}/tests/layout/reaching -P
         ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
set_tests_properties(layout/includes_caught PROPERTIES LABELS layout PASS_REGULAR_EXPRESSION
    "above:\n\n    platform/escaping[.]cpp includes \"[.][.]/core/TableState[.]h\"\n    platform/escaping[.]cpp includes \"core/Protocol[.]h\"\n    core/ui/reaching[.]cpp includes \"gamesetup/ui/NewGameDialog[.]h\"\n    session/ui/reaching[.]cpp includes \"saves/SavedGame[.]h\"\n    decks/reaching[.]cpp includes \"settings/GameSettings[.]h\"\n    saves/reaching[.]cpp includes \"gamesetup/ui/NewGameDialog[.]h\"\n    connection/ui/reaching[.]cpp includes \"app/ui/Assembly[.]h\"\n\n")

# platform/, core/, session/, decks/ and the rooms above them include nothing
# from the folders above (cmake/CheckLayers.cmake says what each may include).
add_test(NAME layout/includes COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
set_tests_properties(layout/includes PROPERTIES LABELS layout)
