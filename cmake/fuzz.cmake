# Fuzz targets (libFuzzer): one program per fuzz/*_fuzz.cpp, built only when the
# tree is configured with clang and -DQEL_FUZZ=ON (scripts/fuzz does that in
# build-fuzz/). Every library is then instrumented for coverage, AddressSanitizer
# and UndefinedBehaviorSanitizer; undefined behaviour stops the run like a crash.
option(QEL_FUZZ "Build the libFuzzer targets of fuzz/ (clang only)" OFF)
if(NOT QEL_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QEL_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# The targets need every library, so they are made once the whole tree is read.
function(qel_fuzz_targets)
  qel_sources(fuzz_sources fuzz/*_fuzz.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
  list(FILTER support_sources EXCLUDE REGEX "_fuzz\\.cpp$")
  add_library(qel_fuzz_support STATIC ${support_sources})
  target_include_directories(qel_fuzz_support PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(qel_fuzz_support PUBLIC qel_app qel_sim)
  target_compile_definitions(qel_fuzz_support PUBLIC QEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_custom_target(fuzz_all)
  foreach(source ${fuzz_sources})
    get_filename_component(target ${source} NAME_WE)
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE qel_fuzz_support)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_all ${target})
  endforeach()
endfunction()
cmake_language(DEFER CALL qel_fuzz_targets)
