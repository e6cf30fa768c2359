# SPDX-License-Identifier: Apache-2.0
# The Debian package, made by CPack from the installed tree (scripts/package runs it). The
# package's own files (copyright, changelog) are installed only with TARNWICK_DEBIAN_DOCS, so a
# distribution packaging the sources its own way gets none of this.

option(TARNWICK_DEBIAN_DOCS "Install the Debian package's copyright file and changelog" OFF)
set(TARNWICK_PACKAGE_MAINTAINER "Tarnwick developers <maintainers@tarnwick.example.org>"
    CACHE STRING "The package's Maintainer field")

# Folders made by the installation get the usual permissions whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(TARNWICK_DEBIAN_DOCS)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)
  set(TARNWICK_PACKAGE_VERSION ${PROJECT_VERSION})
  execute_process(COMMAND date -u -R -d "${TARNWICK_RELEASE_DATE} 12:00:00"
                  OUTPUT_VARIABLE TARNWICK_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
  configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in
                 ${PROJECT_BINARY_DIR}/debian-docs/changelog @ONLY)
  find_program(TARNWICK_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian-docs/changelog.gz
    COMMAND ${TARNWICK_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/debian-docs/changelog
            > ${PROJECT_BINARY_DIR}/debian-docs/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/debian-docs/changelog)
  add_custom_target(tarnwick_debian_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/debian-docs/changelog.gz)
  # The one copyright file, that of the source package too.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
                ${PROJECT_BINARY_DIR}/debian-docs/changelog.gz
          DESTINATION ${docdir})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Velmo Kestrix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "check a transaction device's output for the Velmo Kestrix server")
# CPack puts the summary first; this is the extended description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarnwick is a wizard for installers and integrators at a shop counter. It
checks whether a Transaction Device (a cash register, a POS terminal, any
device that sends the text of each transaction as a byte stream over a serial
port or TCP) delivers its transactions in a form the Velmo Kestrix server can
use for its on-screen display: the bytes arrive decoded with the encoding of
the user's choice and are cut into transactions live by the markers and rules
the user gives.
.
The package also holds tarnwick-device, a sample device for trying it.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARNWICK_HOMEPAGE_URL}")
# The libraries' own packages, as dpkg-shlibdeps finds them from the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Chinese interface and the sample receipts need a CJK font; Qt's own dialogs translate
# with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qttranslations5-l10n")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The debug symbols in a package of their own (tarnwick-dbgsym, a .ddeb), as Debian's builds make
# them; this also strips the programs of the main package (CPACK_STRIP_FILES would strip them
# before the symbols could be split off).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
