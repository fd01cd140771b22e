# What a Debian package of Velmora holds besides the two programs, the batch tool's manual page
# and its completion (installed beside their targets), and how cpack makes the package:
# `cpack -G DEB` in a build folder, or scripts/make-package.sh for a Release build.

# cpack and the install step take what the build made and build nothing again: a package is made
# right after its build (scripts/make-package.sh), and the package test packs the very build whose
# programs the other tests are running; a relink under them (the build date moves at midnight)
# would pull the programs from under those tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# The desktop program's manual page, with the version and build date of this build; both
# manual pages are installed compressed, as man finds them.
string(TIMESTAMP VELMORA_MAN_DATE "%B %Y" UTC)
set(VELMORA_DESKTOP_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/velmora.1)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/velmora.1.in ${VELMORA_DESKTOP_MAN_PAGE} @ONLY)
set(VELMORA_COMPRESSED_MAN_PAGES)
foreach(page IN ITEMS ${VELMORA_DESKTOP_MAN_PAGE} ${VELMORA_MAN_PAGE})
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${page} ${page}.gz
                     DEPENDS ${page} VERBATIM)
  list(APPEND VELMORA_COMPRESSED_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(velmora_man_pages ALL DEPENDS ${VELMORA_COMPRESSED_MAN_PAGES})
install(FILES ${VELMORA_COMPRESSED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The menu entry, its icon, the worksheet types and the software-centre description.
install(FILES packaging/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/velmora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/velmora.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES packaging/velmora-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME velmora.xml)
install(FILES packaging/org.velmora.Velmora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES README.md LICENSE packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@users.noreply.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The report opens in the desktop's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The first line is the summary; cpack indents the rest and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "compare two measurement methods
Velmora compares two measured variables, the daily work of a laboratory that
checks one method, instrument or condition against another. It reads
worksheets (Lotus 1-2-3, CSV/TSV text, XLSX and ODS workbooks) and, for every
selected pair of columns, computes correlations, a Deming regression line with
its limits and the paired and unpaired tests; it writes a fixed-width results
table, draws scatter graphs, resamples a pair, and runs the agreement analyses
of a method-comparison study (jackknife and weighted Deming, Passing-Bablok,
Bland-Altman, Lin's concordance) with an HTML study report.

The package holds the desktop program velmora and the command-line tool
velmora-batch.")
include(CPack)
