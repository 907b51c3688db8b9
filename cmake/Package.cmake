# The Debian package, made by CPack's DEB generator from the ordinary install
# rules (scripts/package.sh configures with QUILLERY_PACKAGE=ON). The version
# is the project's; the run-time dependencies beyond the linked libraries come
# from scripts/setup.sh, the list run.sh installs.

set(QUILLERY_PACKAGE_MAINTAINER "Quillery developers <quillery@users.noreply.github.com>"
  CACHE STRING "Maintainer field of the Debian package")

# quillery_setup_list(<var> <array>): the bash array <array> of scripts/setup.sh
# as a Debian relation list ("a, b | c").
set(quillery_setup_script ${PROJECT_SOURCE_DIR}/scripts/setup.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quillery_setup_script})
function(quillery_setup_list var array)
  execute_process(
    COMMAND bash -c "source \"$1\" && printf '%s\\n' \"\${${array}[@]}\"" _ ${quillery_setup_script}
    OUTPUT_VARIABLE lines RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR lines STREQUAL "")
    message(FATAL_ERROR "scripts/setup.sh gives no ${array}")
  endif()
  string(REPLACE "\n" ";" items "${lines}")
  list(JOIN items ", " relations)
  set(${var} "${relations}" PARENT_SCOPE)
endfunction()
quillery_setup_list(quillery_runtime_depends QUILLERY_RUNTIME_PACKAGES)
quillery_setup_list(quillery_runtime_recommends QUILLERY_RUNTIME_RECOMMENDS)
quillery_setup_list(quillery_runtime_suggests QUILLERY_RUNTIME_SUGGESTS)

# The release of this version in the AppStream record dates the changelog, and
# a record that does not name this version is stale.
set(quillery_metainfo ${PROJECT_SOURCE_DIR}/res/${QUILLERY_DESKTOP_ID}.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quillery_metainfo})
file(READ ${quillery_metainfo} metainfo)
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(NOT metainfo MATCHES "<release version=\"${version_pattern}\" date=\"([0-9-]+)\"")
  message(FATAL_ERROR "${quillery_metainfo} has no release ${PROJECT_VERSION}")
endif()
execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_1} 00:00:00"
  OUTPUT_VARIABLE QUILLERY_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# Debian's documentation files: the changelog (compressed, as policy wants) and
# the licence in the machine-readable copyright format, which takes the place
# of LICENSE in the package.
set(doc ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${doc}/changelog @ONLY)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "^MIT License\n\n(Copyright \\(c\\) ([^\n]+))\n\n(.*)$")
  message(FATAL_ERROR "LICENSE is not the MIT licence this package's copyright file describes")
endif()
set(QUILLERY_COPYRIGHT "${CMAKE_MATCH_2}")
string(STRIP "${CMAKE_MATCH_3}" licence_text)
# The licence text as a field: every line indented, an empty line as " .".
string(REPLACE "\n" "\n " licence_text " ${licence_text}")
string(REGEX REPLACE "\n \n" "\n .\n" QUILLERY_LICENCE_TEXT "${licence_text}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${doc}/copyright @ONLY)
add_custom_command(OUTPUT ${doc}/changelog.gz
  COMMAND gzip -9 -n -k -f ${doc}/changelog
  DEPENDS ${doc}/changelog VERBATIM)
add_custom_target(quillery_debian_doc ALL DEPENDS ${doc}/changelog.gz)
install(FILES ${doc}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillery)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillery)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillery developers")
set(CPACK_PACKAGE_CONTACT "${QUILLERY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLERY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "note organiser for folders of plain-text notes")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Quillery shows a directory of plain-text notes as a tree of folders and
documents, with the selected note above and a manuscript below that you
gather material into. Everything lives in ordinary files and folders; there
is no database. Notes are read and written in UTF-8 or Shift_JIS with their
line ends kept, links in the text open notes and addresses, and the
interface is Japanese.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${quillery_runtime_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${quillery_runtime_recommends}")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "${quillery_runtime_suggests}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
