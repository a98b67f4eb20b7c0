# Installing Dwindle as a desktop program, and its Debian package.
#
#   cmake --install <build>      the program, its menu entry, icon, software
#                                centres' description, manual page,
#                                documentation and the site's SQL files under
#                                the GNU install folders
#   cpack -G DEB (in <build>)    dwindle_<version>_amd64.deb
#
# scripts/package.sh configures a release build with the prefix /usr and makes
# the package. Nothing goes to /etc: the settings file belongs to the site.

include(GNUInstallDirs)
# Debian names the documentation folder after the package, not the project;
# a folder given on the command line still wins.
if(NOT CMAKE_INSTALL_DOCDIR OR CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/dwindle")
  set(CMAKE_INSTALL_FULL_DOCDIR "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}")
endif()

set(DWINDLE_MAINTAINER "Dwindle maintainers <dwindle@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_out ${PROJECT_BINARY_DIR}/packaging)

# The changelog records each release; the project's version must have an entry.
file(STRINGS ${_pkg}/changelog.in _first LIMIT_COUNT 1)
string(REGEX MATCH "^dwindle \\(([^)]+)\\)" _ "${_first}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog.in begins with version '${CMAKE_MATCH_1}', the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at its top")
endif()
# The README names the version and the package file too.
file(READ ${PROJECT_SOURCE_DIR}/README.md _readme)
foreach(_text "Version ${PROJECT_VERSION}." "dwindle_${PROJECT_VERSION}_amd64.deb")
  string(FIND "${_readme}" "${_text}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "README.md does not mention '${_text}': bring it up to version ${PROJECT_VERSION}")
  endif()
endforeach()
file(STRINGS ${_pkg}/changelog.in _trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH "[A-Z][a-z][a-z], +([0-9]+ [A-Z][a-z][a-z] [0-9]+)" _ "${_trailer}")
set(DWINDLE_RELEASE_DATE "${CMAKE_MATCH_1}")
# The software centres' description takes the same date as YYYY-MM-DD.
string(REGEX MATCH "^([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+)$" _ "${DWINDLE_RELEASE_DATE}")
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months "${CMAKE_MATCH_2}" _month)
if(_month EQUAL -1)
  message(FATAL_ERROR "packaging/changelog.in: no release date in its trailer line")
endif()
math(EXPR _month "${_month} + 1")
math(EXPR _day "${CMAKE_MATCH_1}")
foreach(_part _month _day)
  if(${_part} LESS 10)
    set(${_part} "0${${_part}}")
  endif()
endforeach()
set(DWINDLE_RELEASE_ISO_DATE "${CMAKE_MATCH_3}-${_month}-${_day}")
set(DWINDLE_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
set(DWINDLE_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/dwindle)

configure_file(${_pkg}/dwindle.1.in ${_out}/dwindle.1 @ONLY)
configure_file(${_pkg}/dwindle-check.1.in ${_out}/dwindle-check.1 @ONLY)
configure_file(${_pkg}/dwindle-restore.1.in ${_out}/dwindle-restore.1 @ONLY)
configure_file(${_pkg}/changelog.in ${_out}/changelog @ONLY)
configure_file(${_pkg}/paxtor.ini.in ${_out}/paxtor.ini @ONLY)
# AppStream wants the file named after the component id it holds.
set(_metainfo org.example.dwindle.metainfo.xml)
configure_file(${_pkg}/${_metainfo}.in ${_out}/${_metainfo} @ONLY)

# Debian wants the manual page and the changelog compressed to the maximum,
# without a time stamp in the gzip header.
foreach(_doc dwindle.1 dwindle-check.1 dwindle-restore.1 changelog)
  add_custom_command(OUTPUT ${_out}/${_doc}.gz
    COMMAND gzip -9 -n -c ${_out}/${_doc} > ${_out}/${_doc}.gz
    DEPENDS ${_out}/${_doc}
    VERBATIM)
  list(APPEND _generated ${_out}/${_doc}.gz)
endforeach()

# The icon theme gets the 32 x 32 picture and two larger renderings of it.
add_executable(dwindle-icon-png ${_pkg}/IconPng.cpp)
target_link_libraries(dwindle-icon-png PRIVATE Qt6::Gui)
set(_icon ${PROJECT_SOURCE_DIR}/app/resources/dwindle.xpm)
foreach(_factor 1 2 4)
  math(EXPR _size "32 * ${_factor}")
  set(_png ${_out}/icons/${_size}x${_size}/dwindle.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/icons/${_size}x${_size}
    COMMAND dwindle-icon-png ${_icon} ${_factor} ${_png}
    DEPENDS dwindle-icon-png ${_icon}
    VERBATIM)
  list(APPEND _generated ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
add_custom_target(dwindle_package_files ALL DEPENDS ${_generated})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${_pkg}/dwindle.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_out}/${_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_out}/dwindle.1.gz ${_out}/dwindle-check.1.gz ${_out}/dwindle-restore.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${_pkg}/copyright ${_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures and the site guide, where its links look for them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/window.png ${PROJECT_SOURCE_DIR}/docs/running.png
              ${PROJECT_SOURCE_DIR}/docs/site-guide.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${_out}/paxtor.ini DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The site's SQL files: the program's user with its rights, and their removal.
install(FILES ${_pkg}/sql/photokeeper-create.sql ${_pkg}/sql/photokeeper-drop.sql
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dwindle)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dwindle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DWINDLE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Qt, libjpeg and the C++ runtime come from the program's own links; the client
# library is opened with dlopen when the window starts, so no linker sees it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shrinks the employee portraits stored in an HR database")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Dwindle is a small desktop program for HR and IT staff. It connects to the HR
database on a Firebird server, decodes every stored JPEG portrait and encodes
it again at quality 40, showing each one before and after. A portrait whose
stored form is over 50000 bytes is written back when the new form is smaller.
dwindle-check tells beforehand, without changing anything, what a run would
do to the database; dwindle-restore takes a run back from a copy of the
database made before it, wherever the run's pictures still stand.

All writes belong to one database transaction, which becomes permanent when
the program ends normally. The server and the database come from the site's
own ${DWINDLE_CONFIG_DIR}/paxtor.ini; an example is installed with the
documentation.")
include(CPack)
