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

# The data files: the path (second word) of every line of the manifest that
# starts in column 0, but the tests' fixtures under "test/".
# UTF-8: without it file(STRINGS) cuts lines at the bytes of non-ASCII names.
file(STRINGS "${QEL_DATA_MANIFEST}" _qel_entries REGEX "^[a-z]" ENCODING UTF-8)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QEL_DATA_MANIFEST}")
foreach(_qel_entry IN LISTS _qel_entries)
  string(REGEX MATCH "^[a-z]+[ \t]+([^ \t]+)" _ "${_qel_entry}")
  set(_qel_path "${CMAKE_MATCH_1}")
  if(_qel_path MATCHES "^test/")
    continue()
  endif()
  get_filename_component(_qel_folder "${_qel_path}" DIRECTORY)
  install(FILES "${QEL_PROGRAM_DIR}/${_qel_path}" DESTINATION "${QEL_INSTALL_DIR}/${_qel_folder}")
endforeach()

install(FILES LICENSE README.md DESTINATION share/doc/qel)
