# Install rules and the Debian package of orvato_app and orvato-cli.
# scripts/package configures with CMAKE_INSTALL_PREFIX=/usr, builds, runs
# `cpack -G DEB` and validates the result. Nothing here adds to the build.

# Windows ships otherwise (docs/windows.md, "Shipping").
if(NOT UNIX OR APPLE)
  return()
endif()

set(ORVATO_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

# qt_standard_project_setup() gives installed programs an $ORIGIN search path;
# the installed ones use the system's libraries, and Debian forbids such a path.
set_target_properties(orvato_app orvato-cli PROPERTIES INSTALL_RPATH "")
install(TARGETS orvato_app orvato-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Native plug-ins for Linux: a target added to this global property where it is
# created lands in the folder the loader looks in (src/plugins/plugin_loader.cpp).
get_property(ORVATO_NATIVE_PLUGINS GLOBAL PROPERTY ORVATO_NATIVE_PLUGINS)
if(ORVATO_NATIVE_PLUGINS)
  install(TARGETS ${ORVATO_NATIVE_PLUGINS} LIBRARY DESTINATION "${ORVATO_PLUGIN_INSTALL_DIR}")
endif()

# Desktop integration. The component id names the metainfo file, as AppStream expects.
install(FILES "${ORVATO_PACKAGING_DIR}/orvato.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${ORVATO_PACKAGING_DIR}/orvato.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
  RENAME org.orvato.orvato.metainfo.xml)
# orvato.png is committed, rendered from the SVG: rsvg-convert -w 256 -h 256 orvato.svg -o orvato.png
install(FILES "${ORVATO_PACKAGING_DIR}/orvato.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${ORVATO_PACKAGING_DIR}/orvato.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps")

# What Debian wants beside the programs: copyright, changelog, lintian's overrides.
install(FILES "${ORVATO_PACKAGING_DIR}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${ORVATO_PACKAGING_DIR}/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
  RENAME orvato)

# Manual pages and the changelog go in gzipped at install time, so that the
# ordinary build does not need gzip. -n: no name or time stamp inside, so the
# package comes out the same from the same sources.
set(ORVATO_GZIP_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging-gz")
function(orvato_install_gzipped source name destination)
  install(CODE "
    file(MAKE_DIRECTORY \"${ORVATO_GZIP_DIR}\")
    execute_process(COMMAND gzip -9 -n -c \"${source}\" OUTPUT_FILE \"${ORVATO_GZIP_DIR}/${name}.gz\"
      COMMAND_ERROR_IS_FATAL ANY)")
  install(FILES "${ORVATO_GZIP_DIR}/${name}.gz" DESTINATION "${destination}")
endfunction()
orvato_install_gzipped("${ORVATO_PACKAGING_DIR}/orvato-cli.1" orvato-cli.1 "${CMAKE_INSTALL_MANDIR}/man1")
orvato_install_gzipped("${ORVATO_PACKAGING_DIR}/orvato_app.1" orvato_app.1 "${CMAKE_INSTALL_MANDIR}/man1")
# A version without a Debian revision makes a native package: its changelog is changelog.gz.
orvato_install_gzipped("${ORVATO_PACKAGING_DIR}/changelog" changelog "${CMAKE_INSTALL_DOCDIR}")

# The home page is the one the application links to (assets/.env).
file(STRINGS "${PROJECT_SOURCE_DIR}/assets/.env" ORVATO_WEBSITE_LINE REGEX "^WEBSITE_URL=")
string(REGEX REPLACE "^WEBSITE_URL=" "" ORVATO_WEBSITE_URL "${ORVATO_WEBSITE_LINE}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvato)
set(CPACK_PACKAGE_VENDOR Orvato)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ORVATO_WEBSITE_URL}")
set(CPACK_PACKAGE_CONTACT "Orvato maintainers <maintainers@orvato-regulators.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for the digital voltage regulator of an alternator")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Orvato commissions and services the digital voltage regulator (AVR) board
of a synchronous alternator, over USB (Modbus RTU), over Wi-Fi (Modbus TCP)
or on a simulated board for training.

The window, orvato_app, shows and records the regulator live, edits its
settings, saves and loads them, and reads its alarms. The command line,
orvato-cli, offers the same engine without a window and can serve the
simulated board as a Modbus slave.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link come from dpkg-shlibdeps; the QML modules and the
# platform plug-ins are loaded at run time, so they are named here. QtQuick
# pulls QtQml (and its Models, WorkerScript); the Material style pulls the
# Templates; the file dialog, created from C++, pulls Window and the folder model.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtqml, qml6-module-qtqml-models, \
qml6-module-qtqml-workerscript, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-dialogs, \
qml6-module-qtquick-shapes, qml6-module-qt-labs-folderlistmodel, qml6-module-qtmultimedia, qt6-qpa-plugins")
# Control files 0644 and binaries stripped: lintian counts both as errors otherwise.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
