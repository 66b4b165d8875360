# qel_library(NAME DEPS ...): a static library from every .cpp in src/NAME.
function(qel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(sources)
    add_library(qel_${name} STATIC ${sources})
    target_include_directories(qel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qel_${name} PUBLIC ${ARG_DEPS})
    set_target_properties(qel_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    add_library(qel_${name} INTERFACE)
    target_include_directories(qel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qel_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qel_tests(DIR DEPS ...): one test program per tests/DIR/*_test.cpp, so that one
# broken test file never hides the others.
function(qel_tests dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp)
  foreach(test_source ${tests})
    get_filename_component(stem ${test_source} NAME_WE)
    string(REPLACE "/" "_" prefix ${dir})
    set(target test_${prefix}_${stem})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE qel_test_support ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    # Some tests run the virtual device program.
    foreach(program qel-vdev qelctl)
      if(TARGET ${program})
        add_dependencies(${target} ${program})
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Tests where threads meet carry the label "<dir>_threads" (ThreadSanitizer runs
    # them: ctest -L matches "threads" and "<dir>" inside it). One label only: the
    # properties reach the discovered tests as one flat list, so a second label
    # would turn into a property name of its own.
    set(label ${prefix})
    if(stem MATCHES "thread")
      set(label ${prefix}_threads)
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      PROPERTIES TIMEOUT 300 LABELS ${label}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# qel_benchmarks(): one program per bench/*_bench.cpp.
function(qel_benchmarks)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(bench_source ${benches})
    get_filename_component(stem ${bench_source} NAME_WE)
    add_executable(bench_${stem} ${bench_source})
    target_link_libraries(bench_${stem} PRIVATE qel_test_support ${ARG_DEPS} benchmark::benchmark)
    set_target_properties(bench_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endfunction()
