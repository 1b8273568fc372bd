# Each subsystem folder holds its plain logic in the folder itself (a static
# library without widgets) and its window code in ui/ (compiled into the one
# application library, because the main window's methods spread over every
# subsystem folder).
set(TESS_UI_SOURCES "" CACHE INTERNAL "")

function(tess_logic_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
    set(dirs ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_DIRS})
    set(srcs "")
    foreach(d ${dirs})
        file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.h)
        list(APPEND srcs ${found})
    endforeach()
    if(NOT srcs)
        set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} ${TESS_LIB_KIND} ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Network ${ARG_LIBS})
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
