# Benchmarks: one executable per *_bench.cpp. What they time is library code,
# built optimised; their own code is set-up and loops, so it compiles as the
# tests' code does, over the tests' precompiled header (which is why the
# tests' folder includes this file: that header holds its folder's name).
file(GLOB BENCH_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_bench.cpp)
add_library(bench_main STATIC ${CMAKE_CURRENT_LIST_DIR}/support/BenchMain.cpp)
target_link_libraries(bench_main PUBLIC benchmark::benchmark Qt6::Widgets)
set_target_properties(bench_main PROPERTIES AUTOMOC OFF)
foreach(file ${BENCH_FILES})
    get_filename_component(stem ${file} NAME_WE)
    add_executable(${stem} ${file})
    target_compile_options(${stem} PRIVATE ${TEST_COMPILE_OPTIONS})
    target_precompile_headers(${stem} REUSE_FROM test_pch)
    # The two-program fixture of the tests serves the loopback benchmarks.
    target_link_libraries(${stem} PRIVATE bench_main test_support tessarolde_ui quillmarch_ui central)
    set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench AUTOMOC OFF)
endforeach()
