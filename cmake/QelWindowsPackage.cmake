# The install target of the Windows build: one folder ready to zip, as the
# programs expect it (data, settings and saves beside the executables):
#   qel.exe qel-server.exe launcher.exe    the programs
#   *.dll                                  the libraries' DLLs
#   <data files>                           the manifest's entries but the tests'
#   LICENSE.txt README.txt                 the project's licence and readme
# The font's licence is a manifest entry, so it lies beside the font.
# scripts/windows-package.sh builds it.
get_property(_qel_programs GLOBAL PROPERTY QEL_INSTALLED_PROGRAMS)
install(TARGETS ${_qel_programs} RUNTIME DESTINATION .)
install(FILES ${QEL_WINDOWS_DLLS} DESTINATION .)
qel_install_data(.)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES README.md DESTINATION . RENAME README.txt)
