# qel_sources(VAR PATTERN...): the files matching the patterns (relative to the
# source tree). Stops the configure step when none match, so that a renamed or
# moved folder cannot silently drop a target from the build.
function(qel_sources var)
  set(patterns "")
  foreach(pattern ${ARGN})
    list(APPEND patterns ${PROJECT_SOURCE_DIR}/${pattern})
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${patterns})
  if(NOT found)
    message(FATAL_ERROR "no file matches ${ARGN}: was it moved or renamed?")
  endif()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# qel_library(NAME [HEADER_ONLY] DEPS ...): a static library from every .cpp in
# src/NAME, or, with HEADER_ONLY, an interface library of its headers.
function(qel_library name)
  cmake_parse_arguments(ARG "HEADER_ONLY" "" "DEPS" ${ARGN})
  if(ARG_HEADER_ONLY)
    qel_sources(headers src/${name}/*.h)
    add_library(qel_${name} INTERFACE)
    target_include_directories(qel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qel_${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "src/${name}/ has no source files")
  endif()
  add_library(qel_${name} STATIC ${sources})
  target_include_directories(qel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qel_${name} PUBLIC ${ARG_DEPS})
  set_target_properties(qel_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# qel_forbid_includes(NAME FOLDER...): stops the configure step when a file of
# src/NAME includes a header from one of the folders, libraries above it that the
# build would not see it depend on.
function(qel_forbid_includes name)
  string(JOIN "|" folders ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.h ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} found REGEX "^#include \"(${folders})/")
    if(found)
      message(FATAL_ERROR "${file} includes ${found}: src/${name}/ may not use ${ARGN}")
    endif()
  endforeach()
endfunction()

# qel_tests(DIR DEPS ...): one test program per tests/DIR/*_test.cpp, so that one
# broken test file never hides the others.
function(qel_tests dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  qel_sources(tests tests/${dir}/*_test.cpp)
  foreach(test_source ${tests})
    get_filename_component(stem ${test_source} NAME_WE)
    string(REPLACE "/" "_" prefix ${dir})
    set(target test_${prefix}_${stem})
    # Tests where threads meet carry the label "<dir>_threads" (ThreadSanitizer runs
    # them: ctest -L matches "threads" and "<dir>" inside it). One label only: the
    # properties reach the discovered tests as one flat list, so a second label
    # would turn into a property name of its own.
    set(label ${prefix})
    if(stem MATCHES "thread")
      set(label ${prefix}_threads)
    endif()
    if(QEL_TEST_LABELS AND NOT label MATCHES "${QEL_TEST_LABELS}")
      continue()
    endif()
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE qel_test_support ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    # Some tests run the virtual device program.
    add_dependencies(${target} qel-vdev qelctl)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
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
  qel_sources(benches bench/*_bench.cpp)
  foreach(bench_source ${benches})
    get_filename_component(stem ${bench_source} NAME_WE)
    add_executable(bench_${stem} ${bench_source})
    target_link_libraries(bench_${stem} PRIVATE qel_test_support ${ARG_DEPS} benchmark::benchmark)
    set_target_properties(bench_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endfunction()
