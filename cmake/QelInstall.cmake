# The install target, laid out for a Debian games package: the programs and
# their data folder together in one private folder (the programs find their
# data beside themselves through /proc/self/exe), each program reachable from
# <prefix>/games by a relative symbolic link, and the licences:
#   <prefix>/lib/games/qel/qel-server ...   programs (qel_program ... INSTALL)
#   <prefix>/lib/games/qel/<data files>     the manifest's entries but the tests' (test/)
#   <prefix>/games/qel-server -> ../lib/games/qel/qel-server
#   <prefix>/share/doc/qel/LICENSE          the project's licence
# The font's licence is a manifest entry, so it lies beside the font.
set(QEL_INSTALL_DIR "lib/games/qel" CACHE STRING
    "Folder below the install prefix for the programs and their data folder")
set(QEL_INSTALL_LINK_DIR "games" CACHE STRING
    "Folder below the install prefix for the links to the programs")

get_property(_qel_programs GLOBAL PROPERTY QEL_INSTALLED_PROGRAMS)
install(TARGETS ${_qel_programs} RUNTIME DESTINATION "${QEL_INSTALL_DIR}")
file(RELATIVE_PATH _qel_link_up "/${QEL_INSTALL_LINK_DIR}" "/${QEL_INSTALL_DIR}")
foreach(_qel_program IN LISTS _qel_programs)
  install(CODE "
    set(links \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QEL_INSTALL_LINK_DIR}\")
    file(MAKE_DIRECTORY \"\${links}\")
    message(STATUS \"Linking: \${links}/$<TARGET_FILE_NAME:${_qel_program}>\")
    file(CREATE_LINK \"${_qel_link_up}/$<TARGET_FILE_NAME:${_qel_program}>\"
         \"\${links}/$<TARGET_FILE_NAME:${_qel_program}>\" SYMBOLIC)")
endforeach()

qel_install_data("${QEL_INSTALL_DIR}")

install(FILES LICENSE README.md DESTINATION share/doc/qel)
