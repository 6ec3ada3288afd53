# The install target of the Windows build: one folder ready to zip, as the
# programs expect it (data, settings and saves beside the executables):
#   qel.exe qel-server.exe launcher.exe    the programs
#   *.dll                                  the libraries' DLLs
#   <data files>                           the manifest's entries but the tests'
#   LICENSE.txt                            the game's licence
#   README.txt                             for players (cmake/windows-readme.txt)
#   licenses/                              the libraries' licences and list.txt,
#                                          gathered by scripts/windows-deps.sh
# The font's licence is a manifest entry, so it lies beside the font.
# `cmake --install build/windows --strip` (scripts/windows-package.sh) strips
# the programs and the DLLs it copies; the build folder keeps their symbols.
# The texts are written with Windows line ends, README.txt with a byte order
# mark, so that every Notepad shows them, Japanese included.
get_property(_qel_programs GLOBAL PROPERTY QEL_INSTALLED_PROGRAMS)
install(TARGETS ${_qel_programs} RUNTIME DESTINATION .)
install(FILES ${QEL_WINDOWS_DLLS} DESTINATION .)
set(_dll_names "")
foreach(_dll IN LISTS QEL_WINDOWS_DLLS)
  get_filename_component(_name "${_dll}" NAME)
  list(APPEND _dll_names "${_name}")
endforeach()
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(dll IN ITEMS ${_dll_names})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
qel_install_data(.)
install(DIRECTORY "${QEL_WINDOWS_PREFIX}/licenses/" DESTINATION licenses)
install(CODE "
  function(qel_windows_text source target bom)
    file(READ \"\${source}\" text)
    string(REPLACE \"\\r\\n\" \"\\n\" text \"\${text}\")
    string(REPLACE \"\\n\" \"\\r\\n\" text \"\${text}\")
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${target}\")
    message(STATUS \"Installing: \${file}\")
    if(bom)
      string(ASCII 239 187 191 mark)
      set(text \"\${mark}\${text}\")
    endif()
    file(WRITE \"\${file}\" \"\${text}\")
  endfunction()
  qel_windows_text(\"${CMAKE_SOURCE_DIR}/LICENSE\" LICENSE.txt OFF)
  qel_windows_text(\"${CMAKE_SOURCE_DIR}/cmake/windows-readme.txt\" README.txt ON)
  qel_windows_text(\"${QEL_WINDOWS_PREFIX}/licenses/list.txt\" licenses/list.txt OFF)")
