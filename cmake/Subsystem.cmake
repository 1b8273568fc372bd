# Each subsystem folder holds its plain logic in the folder itself (a library
# without widgets) and its window code in ui/ (compiled into the one
# application library, because the main window's methods spread over every
# subsystem folder).
set(TESS_UI_SOURCES "" CACHE INTERNAL "")

# A project library is compiled once, into position-independent objects
# (<name>_objects), and linked two ways from them: <name>, shared, for the
# tests, benchmarks and tools (a hundred programs share one copy), and
# <name>_static, linked into the two programs, which then start without the
# dynamic linker loading and binding the project's libraries one by one
# (bench/startup measures it). LIBS serve both; SHARED_LIBS only the shared
# library (and the objects' include paths); STATIC_LIBS only the static one.
# A project library named in LIBS is linked as <lib>_static into the static one.
# (The objects of moc come with the library's objects only when the folders of
# the libraries it links were read before its own: see the top CMakeLists.)
function(tess_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SHARED_LIBS;STATIC_LIBS" ${ARGN})
    add_library(${name}_objects OBJECT ${ARG_SOURCES})
    set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${name}_objects PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_objects PUBLIC ${ARG_LIBS} ${ARG_SHARED_LIBS})

    add_library(${name} ${TESS_LIB_KIND} $<TARGET_OBJECTS:${name}_objects>)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} ${ARG_SHARED_LIBS})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF LINKER_LANGUAGE CXX)

    if(NOT TESS_LIB_KIND STREQUAL "SHARED")
        add_library(${name}_static ALIAS ${name})
        return()
    endif()
    # Decided when the build is generated: a library named here may be
    # defined in a folder added later.
    set(static_libs "")
    foreach(lib ${ARG_LIBS})
        list(APPEND static_libs "$<IF:$<TARGET_EXISTS:${lib}_static>,${lib}_static,${lib}>")
    endforeach()
    add_library(${name}_static STATIC $<TARGET_OBJECTS:${name}_objects>)
    target_include_directories(${name}_static PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_static PUBLIC ${static_libs} ${ARG_STATIC_LIBS})
    set_target_properties(${name}_static PROPERTIES AUTOMOC OFF LINKER_LANGUAGE CXX)
endfunction()

function(tess_logic_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LIBS;SHARED_LIBS;STATIC_LIBS" ${ARGN})
    set(dirs ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_DIRS})
    set(srcs "")
    foreach(d ${dirs})
        file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.h)
        list(APPEND srcs ${found})
    endforeach()
    if(NOT srcs)
        set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    tess_library(${name} SOURCES ${srcs} LIBS Qt6::Core Qt6::Gui Qt6::Network ${ARG_LIBS}
                 SHARED_LIBS ${ARG_SHARED_LIBS} STATIC_LIBS ${ARG_STATIC_LIBS})
endfunction()

function(tess_ui_sources)
    set(srcs ${TESS_UI_SOURCES})
    foreach(d ${ARGN})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp
             ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
        list(APPEND srcs ${found})
    endforeach()
    set(TESS_UI_SOURCES "${srcs}" CACHE INTERNAL "")
endfunction()

# The programs: thin mains over the static variants of the libraries.
function(tess_program name source)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARGN})
    # Only the shared libraries the program calls into are loaded at start.
    target_link_options(${name} PRIVATE LINKER:--as-needed)
endfunction()
