# Every target of the tree: the core libraries, the programs and generators, the
# GUI (gui.cmake), the tests, the benchmarks, the Bluetooth plugin and installation.
include(${CMAKE_CURRENT_LIST_DIR}/target_functions.cmake)

# Core libraries: plain C++, no Qt. The order is the order of dependence.
set(QEL_XKB_DEPS PkgConfig::XKBCOMMON)
if(TARGET PkgConfig::XKBCOMMON_X11 AND TARGET PkgConfig::XCB)
  list(APPEND QEL_XKB_DEPS PkgConfig::XKBCOMMON_X11 PkgConfig::XCB)
endif()
qel_library(platform DEPS nlohmann_json::nlohmann_json Threads::Threads OpenSSL::Crypto ${QEL_XKB_DEPS})
if(TARGET PkgConfig::XKBCOMMON_X11 AND TARGET PkgConfig::XCB)
  target_compile_definitions(qel_platform PRIVATE QEL_HAVE_XKB_X11=1)
endif()
# The main window's message ids, timers and the hub they travel through: below every
# module that talks to the window.
qel_library(messaging HEADER_ONLY)
qel_library(knowledge DEPS qel_platform PkgConfig::LIBZIP)
qel_library(device DEPS qel_knowledge PkgConfig::HIDAPI PkgConfig::UDEV ${CMAKE_DL_LIBS})
qel_library(macro DEPS qel_device qel_knowledge)
qel_library(keyboard DEPS qel_macro qel_device qel_messaging)
qel_library(mouse DEPS qel_macro qel_device qel_messaging)
qel_library(update DEPS qel_platform CURL::libcurl OpenSSL::Crypto)
qel_library(app DEPS qel_messaging qel_keyboard qel_mouse qel_update)
qel_library(sim DEPS qel_device)
# No library includes headers of one above it: the include path is shared, so the
# link dependencies alone would not notice.
qel_forbid_includes(messaging platform knowledge device macro keyboard mouse update app sim ui)
foreach(module keyboard mouse)
  qel_forbid_includes(${module} app ui)
endforeach()
qel_forbid_includes(app ui)

# Programs.
qel_sources(QELCTL_SOURCES tools/qelctl/*.cpp)
add_executable(qelctl ${QELCTL_SOURCES})
target_link_libraries(qelctl PRIVATE qel_app qel_sim)
target_compile_definitions(qelctl PRIVATE QEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
qel_sources(VDEV_SOURCES src/sim/main/*.cpp)
add_executable(qel-vdev ${VDEV_SOURCES})
target_link_libraries(qel-vdev PRIVATE qel_sim)
# Generators of the shipped resource tree.
foreach(tool_name gen-catalogue gen-res gen-udev)
  qel_sources(tool_sources tools/${tool_name}/*.cpp)
  add_executable(qel-${tool_name} ${tool_sources})
  target_link_libraries(qel-${tool_name} PRIVATE qel_knowledge)
endforeach()

if(QEL_BUILD_GUI)
  include(${CMAKE_CURRENT_LIST_DIR}/gui.cmake)
endif()

if(QEL_BUILD_TESTS)
  enable_testing()
  qel_sources(TEST_SUPPORT_SOURCES tests/support/*.cpp)
  add_library(qel_test_support STATIC ${TEST_SUPPORT_SOURCES})
  target_include_directories(qel_test_support PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(qel_test_support PUBLIC qel_platform GTest::gtest)
  target_compile_definitions(qel_test_support PUBLIC QEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  qel_tests(platform DEPS qel_platform)
  qel_tests(knowledge DEPS qel_knowledge)
  qel_tests(device DEPS qel_device qel_sim)
  qel_tests(sim DEPS qel_sim)
  qel_tests(macro DEPS qel_macro qel_sim)
  qel_tests(keyboard DEPS qel_keyboard qel_sim)
  qel_tests(mouse DEPS qel_mouse qel_sim)
  qel_tests(update DEPS qel_update)
  qel_tests(app DEPS qel_app qel_sim)
  qel_tests(tools DEPS qel_app)
  qel_tests(reliability DEPS qel_app qel_sim)
endif()
if(QEL_BUILD_BENCH)
  qel_benchmarks(DEPS qel_app qel_sim)
endif()

# Device link: the Bluetooth bridge plugin (loaded at run time from the program
# folder) and the fake HID backend the device tests share.
qel_sources(QEL_BLE_PLUGIN_SOURCES src/device/ble_plugin/*.cpp)
add_library(qel_ble_bridge MODULE ${QEL_BLE_PLUGIN_SOURCES})
target_link_libraries(qel_ble_bridge PRIVATE qel_device)
set_target_properties(qel_ble_bridge PROPERTIES PREFIX "" OUTPUT_NAME qel_ble_bridge)
if(QEL_BUILD_TESTS)
  add_library(qel_fake_hid STATIC ${PROJECT_SOURCE_DIR}/tests/device/fake_hid.cpp)
  target_link_libraries(qel_fake_hid PUBLIC qel_test_support qel_device GTest::gtest)
  qel_sources(QEL_DEVICE_TESTS tests/device/*_test.cpp)
  foreach(test_source ${QEL_DEVICE_TESTS})
    get_filename_component(stem ${test_source} NAME_WE)
    target_link_libraries(test_device_${stem} PRIVATE qel_fake_hid)
  endforeach()
  add_dependencies(test_device_ble_bridge_test qel_ble_bridge)
endif()

# Installation (program folder, factory tree, udev rule, desktop entry, icon).
include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)
