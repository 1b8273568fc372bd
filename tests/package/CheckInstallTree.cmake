# `cmake --install` into a folder writes inside that folder only: every file
# it reports lies under the prefix, nothing appears beside it, and the
# server's unit and settings file are in the tree, the unit naming the
# tree's own program and settings file.
# Usage: cmake -DBUILD=<build folder> -DWORK=<empty scratch folder> -P CheckInstallTree.cmake
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
file(MAKE_DIRECTORY "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}\n${errors}")
endif()

set(failures "")
# Every path the install names.
string(REGEX MATCHALL "-- (Installing|Up-to-date|Set runtime path of): [^\n]*" reported "${output}")
list(LENGTH reported count)
if(count LESS 10)
    list(APPEND failures "only ${count} files reported installed:\n${output}")
endif()
foreach(line IN LISTS reported)
    string(REGEX REPLACE "^-- [^:]*: " "" path "${line}")
    string(REGEX REPLACE "\"" "" path "${path}")
    get_filename_component(path "${path}" ABSOLUTE)
    string(FIND "${path}/" "${prefix}/" at)
    if(NOT at EQUAL 0)
        list(APPEND failures "outside the prefix: ${path}")
    endif()
endforeach()
# Nothing beside the prefix, not even an empty folder.
file(GLOB beside LIST_DIRECTORIES true "${WORK}/*" "${WORK}/.*")
list(REMOVE_ITEM beside "${prefix}")
if(beside)
    list(APPEND failures "beside the prefix: ${beside}")
endif()

# The service's files, in the tree and about the tree.
set(unit "${prefix}/lib/systemd/system/tessarolde-central.service")
set(settings "${prefix}/etc/tessarolde-central/central.ini")
foreach(file "${unit}" "${settings}" "${prefix}/bin/TessaroldeCentral" "${prefix}/share/tessarolde/README.md")
    if(NOT EXISTS "${file}")
        list(APPEND failures "missing: ${file}")
    endif()
endforeach()
if(EXISTS "${unit}")
    file(READ "${unit}" text)
    set(start "ExecStart=${prefix}/bin/TessaroldeCentral --data /var/lib/tessarolde-central --config ${settings}")
    string(FIND "${text}" "${start}" at)
    if(at LESS 0)
        list(APPEND failures "the unit does not start the tree's program with its settings (${start}):\n${text}")
    endif()
endif()
# The server's libraries where the README says they are.
file(GLOB libraries "${prefix}/lib/*/tessarolde-central/*.so" "${prefix}/lib/tessarolde-central/*.so")
if(NOT libraries)
    list(APPEND failures "no library in lib/<multiarch>/tessarolde-central/")
endif()

file(REMOVE_RECURSE "${WORK}")
if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "${count} files, all under ${prefix}")
