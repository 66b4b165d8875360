# The Qt user interface: library qel_ui over Qt Widgets, and its tests.
# Only src/ui/ links Qt; the check at the end fails the configure step when a
# core library does.

# The program's entry is src/ui/main.cpp; the library is every room below src/ui/.
qel_sources(QEL_UI_SOURCES src/ui/*/*.cpp)
add_library(qel_ui STATIC ${QEL_UI_SOURCES})
set_target_properties(qel_ui PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
target_include_directories(qel_ui PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(qel_ui PUBLIC qel_app Qt6::Widgets Qt6::UiTools Qt6::Svg Qt6::DBus)

# The program.
add_executable(qel-config ${PROJECT_SOURCE_DIR}/src/ui/main.cpp)
target_link_libraries(qel-config PRIVATE qel_ui)
add_dependencies(qel-config qel_ble_bridge)

# The start-up benchmark of the main window (a Qt program, so not among bench/*_bench.cpp).
if(QEL_BUILD_BENCH AND QEL_BUILD_TESTS)
  add_executable(bench_startup_window ${PROJECT_SOURCE_DIR}/bench/startup_window.cpp)
  target_link_libraries(bench_startup_window PRIVATE qel_ui qel_test_support benchmark::benchmark)
  set_target_properties(bench_startup_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(bench_startup_window qel-vdev)
endif()

# qel_ui_tests(): one test program per tests/ui/<room>/*_test.cpp, labelled "ui",
# with a main that creates the QApplication (offscreen unless QT_QPA_PLATFORM says otherwise).
function(qel_ui_tests)
  if(QEL_TEST_LABELS AND NOT "ui" MATCHES "${QEL_TEST_LABELS}")
    return()
  endif()
  qel_sources(tests tests/ui/*/*_test.cpp)
  add_library(qel_ui_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/ui/support/qt_test_main.cpp)
  target_link_libraries(qel_ui_test_main PUBLIC qel_test_support qel_ui qel_sim Qt6::Test GTest::gtest GTest::gmock)
  # One variable only: a list does not survive the test discovery. The test main makes
  # the platform offscreen when the environment names none.
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(QEL_SANITIZE MATCHES "thread")
    # Qt's own threads synchronise where the checker cannot see: tests/tsan.supp says why.
    set(environment "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  foreach(test_source ${tests})
    get_filename_component(stem ${test_source} NAME_WE)
    set(target test_ui_${stem})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE qel_ui_test_main)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC ON)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      PROPERTIES TIMEOUT 300 LABELS ui
      ENVIRONMENT "${environment}")
  endforeach()
endfunction()

if(QEL_BUILD_TESTS)
  qel_ui_tests()
endif()

# Core libraries are plain C++: none may link Qt, directly or through its interface.
# Deferred to the end of the configure step, so that a late target_link_libraries counts too.
function(qel_check_core_without_qt)
  foreach(core platform messaging knowledge device macro keyboard mouse update app sim)
    if(NOT TARGET qel_${core})
      continue()
    endif()
    set(linked "")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries qel_${core} ${property})
      if(libraries)
        list(APPEND linked ${libraries})
      endif()
    endforeach()
    foreach(library ${linked})
      if(library MATCHES "Qt[0-9]*::|Qt[0-9]+[A-Z]")
        message(FATAL_ERROR "qel_${core} links ${library}: core libraries must not use Qt (only qel_ui may)")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL qel_check_core_without_qt)
