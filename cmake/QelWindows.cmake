# The Windows build (cmake/mingw-w64.cmake): the same folders as on Linux,
# with the foo_windows.cpp side of each seam (entry point, Directory, the GLFW
# loader, sockets, process start). The third-party libraries come from the
# prefix that scripts/windows-deps.sh builds from Debian's sources; their DLLs
# are copied beside the programs. The C++ and thread runtimes are linked in
# statically, so a program needs nothing but its folder.

# Windows 7 and later: CommandLineToArgvW, GetFileInformationByHandleEx, Winsock 2.2.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)
add_link_options(-static)

set(QEL_WINDOWS_PREFIX "${CMAKE_SOURCE_DIR}/build/windows-deps/prefix" CACHE PATH
    "The libraries built for Windows by scripts/windows-deps.sh")
set(QEL_HOST_DATAGEN "" CACHE FILEPATH
    "qel-datagen of a build for this machine, which writes the data folder")
set(QEL_HOST_BUILD "" CACHE PATH
    "A Linux build with tests, whose relay server and scripted client meet the Windows client")

set(_p "${QEL_WINDOWS_PREFIX}")
if(NOT EXISTS "${_p}/lib/libpng16.dll.a" OR NOT EXISTS "${_p}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "No Windows libraries in ${_p}: run scripts/windows-deps.sh first")
endif()

# qel_windows_library(<name> INCLUDES <folders>... LIBS <files below lib/>...)
# An imported target under the name the Linux build's find modules give.
function(qel_windows_library name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  list(TRANSFORM ARG_INCLUDES PREPEND "${_p}/")
  list(TRANSFORM ARG_LIBS PREPEND "${_p}/lib/")
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
endfunction()

qel_windows_library(ZLIB::ZLIB INCLUDES include LIBS libz.dll.a)
qel_windows_library(PNG::PNG INCLUDES include/libpng16 LIBS libpng16.dll.a)
set_property(TARGET PNG::PNG APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
qel_windows_library(Freetype::Freetype INCLUDES include/freetype2 LIBS libfreetype.dll.a)
qel_windows_library(PkgConfig::BULLET INCLUDES include/bullet
  LIBS libBulletSoftBody.a libBulletDynamics.a libBulletCollision.a libLinearMath.a)
qel_windows_library(PkgConfig::OPENAL INCLUDES include/AL include LIBS libOpenAL32.dll.a)
qel_windows_library(PkgConfig::VORBIS INCLUDES include
  LIBS libvorbisfile.a libvorbisenc.a libvorbis.a libogg.a)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(Threads REQUIRED)

# The programs' icon, drawn at build time like the data folder.
set(QEL_ICON "${CMAKE_BINARY_DIR}/resources/qel.ico")
add_custom_command(OUTPUT "${QEL_ICON}"
  COMMAND "${CMAKE_SOURCE_DIR}/scripts/windows-icon.sh" "${QEL_ICON}"
  DEPENDS "${CMAKE_SOURCE_DIR}/scripts/windows-icon.sh"
  COMMENT "Drawing the programs' icon" VERBATIM)
add_custom_target(qel_icon DEPENDS "${QEL_ICON}")

# qel_windows_resources(<program> <description>): the program's icon group
# IDI_MAIN, its version information (the project's version, the description
# Explorer shows) and the application manifest cmake/qel.manifest, from
# cmake/qel_program.rc.in. Each linked program also leaves the linker's map
# in resources/<program>.map, from which the licence check reads what was
# linked into it.
function(qel_windows_resources program description)
  set(QEL_RC_NAME "${program}")
  set(QEL_RC_FILE "${program}.exe")
  set(QEL_RC_DESCRIPTION "${description}")
  set(QEL_MANIFEST "${CMAKE_SOURCE_DIR}/cmake/qel.manifest")
  set(rc "${CMAKE_BINARY_DIR}/resources/${program}.rc")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/qel_program.rc.in" "${rc}" @ONLY)
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${QEL_ICON};${QEL_MANIFEST}")
  target_sources(${program} PRIVATE "${rc}")
  add_dependencies(${program} qel_icon)
  target_link_options(${program} PRIVATE
    "LINKER:-Map=${CMAKE_BINARY_DIR}/resources/${program}.map")
endfunction()

# The DLLs beside the programs (the build's program folder).
file(GLOB QEL_WINDOWS_DLLS CONFIGURE_DEPENDS "${_p}/bin/*.dll")
add_custom_target(qel_dlls ALL
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${QEL_WINDOWS_DLLS} "${QEL_PROGRAM_DIR}"
  COMMENT "Copying the libraries' DLLs beside the programs"
  VERBATIM)

# The data folder, written by the build machine's generator from the manifest.
set(QEL_DATA_MANIFEST "${CMAKE_SOURCE_DIR}/tools/datagen/manifest.txt" CACHE INTERNAL "")
if(NOT QEL_HOST_DATAGEN)
  message(FATAL_ERROR "Set QEL_HOST_DATAGEN to the qel-datagen of a Linux build "
                      "(scripts/windows-check.sh and scripts/windows-package.sh do)")
endif()
set(_datagen_options "")
if(NOT QEL_BUILD_TESTS)
  set(_datagen_options --no-fixtures)
endif()
set(_stamp "${CMAKE_BINARY_DIR}/qel_data.stamp")
add_custom_command(
  OUTPUT "${_stamp}"
  COMMAND "${QEL_HOST_DATAGEN}" ${_datagen_options} "${QEL_DATA_MANIFEST}" "${QEL_PROGRAM_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${_stamp}"
  DEPENDS "${QEL_HOST_DATAGEN}" "${QEL_DATA_MANIFEST}"
  COMMENT "Writing the data folder from manifest.txt"
  VERBATIM)
add_custom_target(qel_data ALL DEPENDS "${_stamp}")
