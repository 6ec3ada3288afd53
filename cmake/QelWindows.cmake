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
set(QEL_HOST_TIMEDROWS "" CACHE FILEPATH
    "qel-timedrows of a build for this machine (empty: the one beside QEL_HOST_DATAGEN)")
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

# The game client loads the DLLs it links late (QEL_DELAY_LOAD on the
# program): Windows' own loader would report a missing one before the game
# could say, in its language, that its folder is incomplete. A delay-load
# library per DLL, made from the DLL's exports, stands for its import
# library in such a program; the client loads each DLL itself before use.
set(QEL_DELAYED_DLLS OpenAL32.dll libfreetype.dll libpng16.dll)
foreach(_dll IN LISTS QEL_DELAYED_DLLS)
  set(_delayed "${CMAKE_BINARY_DIR}/delayed/${_dll}.a")
  if(NOT EXISTS "${_delayed}" OR "${_p}/bin/${_dll}" IS_NEWER_THAN "${_delayed}")
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${_p}/bin/${_dll}"
      OUTPUT_VARIABLE _dump RESULT_VARIABLE _failed)
    if(_failed)
      message(FATAL_ERROR "Cannot read the exports of ${_p}/bin/${_dll}")
    endif()
    # The export table's "[ n] name" lines.
    string(REGEX REPLACE ".*\\[Ordinal/Name Pointer\\] Table\n" "" _dump "${_dump}")
    string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" _exports "${_dump}")
    set(_def "EXPORTS\n")
    foreach(_export IN LISTS _exports)
      string(REGEX REPLACE ".*\\] " "" _export "${_export}")
      string(APPEND _def "${_export}\n")
    endforeach()
    file(WRITE "${CMAKE_BINARY_DIR}/delayed/${_dll}.def" "${_def}")
    execute_process(COMMAND "${CMAKE_DLLTOOL}" --input-def "${CMAKE_BINARY_DIR}/delayed/${_dll}.def"
      --dllname "${_dll}" --output-delaylib "${_delayed}" RESULT_VARIABLE _failed)
    if(_failed)
      message(FATAL_ERROR "Cannot make the delay-load library of ${_dll}")
    endif()
  endif()
endforeach()
# The import library of a DLL, or its delay-load library in a program that
# loads its DLLs late.
function(qel_dll_import dll implib out)
  set(${out} "$<IF:$<BOOL:$<TARGET_PROPERTY:QEL_DELAY_LOAD>>,${CMAKE_BINARY_DIR}/delayed/${dll}.a,${_p}/lib/${implib}>" PARENT_SCOPE)
endfunction()

qel_windows_library(ZLIB::ZLIB INCLUDES include LIBS libz.dll.a)
qel_windows_library(PNG::PNG INCLUDES include/libpng16)
qel_dll_import(libpng16.dll libpng16.dll.a _import)
set_property(TARGET PNG::PNG PROPERTY INTERFACE_LINK_LIBRARIES "${_import}" ZLIB::ZLIB)
qel_windows_library(Freetype::Freetype INCLUDES include/freetype2)
qel_dll_import(libfreetype.dll libfreetype.dll.a _import)
set_property(TARGET Freetype::Freetype PROPERTY INTERFACE_LINK_LIBRARIES "${_import}")
qel_windows_library(PkgConfig::BULLET INCLUDES include/bullet
  LIBS libBulletSoftBody.a libBulletDynamics.a libBulletCollision.a libLinearMath.a)
qel_windows_library(PkgConfig::OPENAL INCLUDES include/AL include)
qel_dll_import(OpenAL32.dll libOpenAL32.dll.a _import)
set_property(TARGET PkgConfig::OPENAL PROPERTY INTERFACE_LINK_LIBRARIES "${_import}")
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
# The host's timed-row check follows, as in the Linux build.
if(NOT QEL_HOST_TIMEDROWS)
  get_filename_component(_host_bin "${QEL_HOST_DATAGEN}" DIRECTORY)
  set(QEL_HOST_TIMEDROWS "${_host_bin}/qel-timedrows")
endif()
set(_rows_stamp "${CMAKE_BINARY_DIR}/qel_timedrows.stamp")
add_custom_command(
  OUTPUT "${_rows_stamp}"
  COMMAND "${QEL_HOST_TIMEDROWS}" "${QEL_DATA_MANIFEST}" "${QEL_PROGRAM_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${_rows_stamp}"
  DEPENDS "${QEL_HOST_TIMEDROWS}" "${_stamp}"
  COMMENT "Checking the game's timed rows against the data folder"
  VERBATIM)
add_custom_target(qel_data ALL DEPENDS "${_stamp}" "${_rows_stamp}")
