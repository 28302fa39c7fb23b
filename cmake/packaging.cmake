# The packages, made by CPack from the two install components: the program
# (Program) and the development files (Development), each in a package of its
# own. Debian packages where the program is the Linux one, zips for Windows.
set(CPACK_PACKAGE_NAME mouseover)
set(CPACK_PACKAGE_VENDOR "The MouseOver authors")
# example.org, which no one can own, until the project has an address of its own.
set(CPACK_PACKAGE_CONTACT "The MouseOver authors <mouseover@example.org>")
set(CPACK_PACKAGE_VERSION ${MOUSEOVER_LIBRARY_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL Program Development)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  # One zip each: the program (the .exe, its README, LICENSE) and the
  # development files.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hover detection for a window's controls, and its demo")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_arch win64)
  else()
    set(_arch win32)
  endif()
  set(CPACK_ARCHIVE_PROGRAM_FILE_NAME MouseOverTest-${CPACK_PACKAGE_VERSION}-${_arch})
  set(CPACK_ARCHIVE_DEVELOPMENT_FILE_NAME mouseover-dev-${CPACK_PACKAGE_VERSION}-${_arch})
  # The repository's toolchain files are not in the zip: one of its own lets
  # a program build against the unpacked folder alone.
  set(_toolchain_dir ${CMAKE_INSTALL_LIBDIR}/cmake/MouseOver)
  set(MOUSEOVER_TOOLCHAIN_PATH ${_toolchain_dir}/mingw-toolchain.cmake)
  file(RELATIVE_PATH MOUSEOVER_TOOLCHAIN_ROOT ${CMAKE_INSTALL_PREFIX}/${_toolchain_dir} ${CMAKE_INSTALL_PREFIX})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(MOUSEOVER_WINDOWS_BITS 64-bit)
    set(MOUSEOVER_MINGW_PACKAGE x86-64)
  else()
    set(MOUSEOVER_WINDOWS_BITS 32-bit)
    set(MOUSEOVER_MINGW_PACKAGE i686)
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake.in ${PROJECT_BINARY_DIR}/mingw-toolchain.cmake @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/mingw-toolchain.cmake DESTINATION ${_toolchain_dir}
    COMPONENT Development)
  # Each zip says what it is to whoever unpacks it, and holds the licence.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(MOUSEOVER_WINDOWS_NEEDS ", 64-bit")
    set(MOUSEOVER_MINGW_COMPILER x86_64-w64-mingw32-g++-posix)
  else()
    set(MOUSEOVER_WINDOWS_NEEDS ", 32- or 64-bit")
    set(MOUSEOVER_MINGW_COMPILER i686-w64-mingw32-g++-posix)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/app/win32/README.txt.in ${PROJECT_BINARY_DIR}/program/README.txt @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/development-README.txt.in
    ${PROJECT_BINARY_DIR}/development/README.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/program/README.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
    COMPONENT Program)
  install(FILES ${PROJECT_BINARY_DIR}/development/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION . COMPONENT Development)
else()
  set(CPACK_GENERATOR DEB)
  # Each package's description starts with a synopsis of its own, which CPack
  # puts after a common summary unless that is CPack's own default.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME mouseovertest)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "shows when the pointer enters and leaves a window's controls
MouseOver Test demonstrates a hover detector: ten times a second it asks
the window system (the X server, or the Wayland compositor) which window
lies under the pointer, and its event log gets a line each time the pointer
enters or leaves one of its controls.")

  # Qt's Wayland platform, for Wayland sessions; X needs nothing more.
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS qt6-wayland)

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libmouseover-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # What the installed CMake package finds for MouseOver::qt.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "qt6-base-dev, libxcb1-dev, libx11-dev, pkgconf")
  if(MOUSEOVER_DOCS AND MOUSEOVER_SYSTEM_JQUERY)
    string(APPEND CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS ", libjs-jquery")
  endif()
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "hover detection for a window's controls (development files)
The hover detector clsMouseOver tells a program when the pointer enters and
leaves each control of a window, by polling the window system. This package
holds its headers, static libraries, CMake package (with the Qt 6 backend as
a component), pkg-config files and API reference.")

  # What Debian asks of every package: a copyright file, the licence in
  # Debian's own format, and a changelog.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${_licence}")
  set(_holder ${CMAKE_MATCH_1})
  string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" _terms "${_licence}")
  string(REGEX REPLACE "\n\n" "\n.\n" _terms "${_terms}")
  string(REGEX REPLACE "\n" "\n " _terms "${_terms}")
  string(STRIP "${_terms}" _terms)
  set(_copyright ${PROJECT_BINARY_DIR}/copyright)
  file(WRITE ${_copyright} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: MouseOver

Files: *
Copyright: ${_holder}
License: Expat
 ${_terms}
")
  set(_changelog ${PROJECT_BINARY_DIR}/changelog.Debian)
  mouseover_releases(_release)
  foreach(_package mouseovertest libmouseover-dev)
    if(_package STREQUAL "mouseovertest")
      set(_component Program)
    else()
      set(_component Development)
    endif()
    set(_text "")
    foreach(_version IN LISTS _release_VERSIONS)
      string(APPEND _text "${_package} (${_version}) unstable; urgency=low\n\n")
      foreach(_item IN LISTS _release_ITEMS_${_version})
        mouseover_wrap("${_item}" "  * " "    " _wrapped)
        string(APPEND _text "${_wrapped}\n")
      endforeach()
      mouseover_rfc2822_date(${_release_DATE_${_version}} _date)
      string(APPEND _text "\n -- ${CPACK_PACKAGE_CONTACT}  ${_date}\n\n")
    endforeach()
    string(STRIP "${_text}" _text)
    file(WRITE ${_changelog}.${_package} "${_text}\n")
    execute_process(COMMAND gzip -n -9 -f ${_changelog}.${_package} COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${_changelog}.${_package}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package}
      RENAME changelog.gz COMPONENT ${_component})
    install(FILES ${_copyright} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package}
      COMPONENT ${_component})
  endforeach()
  # Lintian 2.122 (Debian 13) has AppStream validate the metainfo, which lacks
  # a homepage; 2.116 (Debian 12) knows no such hint and calls an override of
  # it an error, one that cannot be overridden. So the override goes in unless
  # the lintian here does not know the hint.
  set(_hint appstream-metadata-validation-failed)
  find_program(MOUSEOVER_LINTIAN_EXPLAIN_TAGS lintian-explain-tags)
  set(_override ON)
  if(MOUSEOVER_LINTIAN_EXPLAIN_TAGS)
    execute_process(COMMAND ${MOUSEOVER_LINTIAN_EXPLAIN_TAGS} ${_hint} RESULT_VARIABLE _known
      OUTPUT_QUIET ERROR_QUIET)
    if(NOT _known EQUAL 0)
      set(_override OFF)
    endif()
  endif()
  if(_override)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/mouseovertest.lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME mouseovertest COMPONENT Program)
  endif()
endif()

include(CPack)
