# Installation: `cmake --install <build> [--prefix <dir>]`.
#   <prefix>/lib/qel-config/        the program folder: qel-config, the Bluetooth bridge
#                                   plugin and the factory resource tree res/
#   <prefix>/bin/qel-config         a link to the program
#   <prefix>/bin/qelctl             a link to the command-line tool, installed beside it
#   <prefix>/share/bash-completion/completions/qelctl
#   <prefix>/share/applications/    the desktop entry
#   <prefix>/share/icons/hicolor/scalable/apps/qel-config.svg
#   <prefix>/${QEL_UDEV_RULES_DIR}  the udev rule granting the seat user the devices
# The installed program folder is not the user's to write: the program then works on a
# per-user copy of res/ in $XDG_DATA_HOME/qel-config (made on first start).

include(GNUInstallDirs)
set(QEL_INSTALL_PROGRAM_DIR "${CMAKE_INSTALL_LIBDIR}/qel-config")
set(QEL_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule goes (relative to the prefix, or absolute such as /etc/udev/rules.d)")

if(TARGET qel-config)
  install(TARGETS qel-config RUNTIME DESTINATION "${QEL_INSTALL_PROGRAM_DIR}")
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"../${QEL_INSTALL_PROGRAM_DIR}/qel-config\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/qel-config\" SYMBOLIC)")
endif()
install(TARGETS qel_ble_bridge LIBRARY DESTINATION "${QEL_INSTALL_PROGRAM_DIR}")

# The command-line tool beside the program (it finds res/ the same way), a link to it,
# and its bash completion, made from its own command table at install time.
install(TARGETS qelctl RUNTIME DESTINATION "${QEL_INSTALL_PROGRAM_DIR}")
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK \"../${QEL_INSTALL_PROGRAM_DIR}/qelctl\" \"\${bin}/qelctl\" SYMBOLIC)
  set(completions \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions\")
  file(MAKE_DIRECTORY \"\${completions}\")
  message(STATUS \"Installing: \${completions}/qelctl\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env ASAN_OPTIONS=detect_leaks=0
                          \"$<TARGET_FILE:qelctl>\" completion bash
                  OUTPUT_FILE \"\${completions}/qelctl\" RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR \"qelctl completion bash failed: \${made}\")
  endif()")

# The factory tree, without what the program extracts or writes at run time.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/res/" DESTINATION "${QEL_INSTALL_PROGRAM_DIR}/res"
        PATTERN "file_error.txt" EXCLUDE
        PATTERN "Ndevice.json" EXCLUDE)
install(FILES "${PROJECT_SOURCE_DIR}/res/udev/70-qel-devices.rules" DESTINATION "${QEL_UDEV_RULES_DIR}")

# Written at install time, so that its command names the prefix installed into.
install(CODE "
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/qel-config.desktop\")
  message(STATUS \"Installing: \${entry}\")
  file(WRITE \"\${entry}\" \"[Desktop Entry]
Type=Application
Name=QelConfig
GenericName=Keyboard and mouse configuration
Comment=Configure QEL gaming keyboards and mice
Exec=\\\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/qel-config\\\"
Icon=qel-config
Terminal=false
Categories=Settings;HardwareSettings;
\")")
install(FILES "${PROJECT_SOURCE_DIR}/res/Home/app_icon.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME qel-config.svg)
