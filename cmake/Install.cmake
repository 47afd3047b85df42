# Where `cmake --install` puts the program, and the Debian package made from
# that by CPack. An installed copy finds its shared data (demo, voices) at
# the same place relative to its executable wherever it is installed, so a
# staged install (DESTDIR) and the package behave alike.
include(GNUInstallDirs)

set(VELODNA_APP_ID org.velodna.Velodna)
set(VELODNA_DATA_DIR ${CMAKE_INSTALL_DATADIR}/velodna)
set(VELODNA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velodna)
# AppStream wants screenshots as web addresses. The default is a reserved
# placeholder domain; a packager who publishes the metainfo points this at
# the place where the docs/images folder is served.
set(VELODNA_SCREENSHOT_BASE_URL "https://velodna.example/images" CACHE STRING
    "Web address of the docs/images folder, for the screenshots of the AppStream metainfo")

file(RELATIVE_PATH velodna_data_relative ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/velodna)
target_compile_definitions(vd_common PRIVATE VELODNA_INSTALL_DATA_RELATIVE="${velodna_data_relative}")

install(TARGETS VelodnaDar4 hy3tool in4tool plgtool velodnactl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sound module is private to the program, which looks for it in
# ../lib/velodna from its own folder (sound/AudioModule.h).
install(TARGETS VelodnaAudio LIBRARY DESTINATION lib/velodna)

# The demo as the program reads it: the fare and announcement files, the
# readings its announcements need, panel pictures, ticket plug-ins, sounds,
# the CSV sources of the fare files, and the transit feed hy3tool imports.
install(FILES data/demo/12.hy3 data/demo/12tp.csv data/demo/5.hy3 data/demo/5tp.csv data/demo/readings.txt
        DESTINATION ${VELODNA_DATA_DIR}/demo)
install(DIRECTORY data/demo/panels data/demo/plugins data/demo/src data/demo/gtfs
        DESTINATION ${VELODNA_DATA_DIR}/demo)
install(DIRECTORY data/demo/sounds DESTINATION ${VELODNA_DATA_DIR}/demo
        PATTERN "*.sh" EXCLUDE)

# The speech voices, when tools/fetch-voices.sh has put them in data/voices;
# their licence texts go with the documentation.
if(EXISTS ${PROJECT_SOURCE_DIR}/data/voices)
  install(DIRECTORY data/voices/ DESTINATION ${VELODNA_DATA_DIR}/voices
          FILES_MATCHING PATTERN "*.htsvoice")
  install(DIRECTORY data/voices/ DESTINATION ${VELODNA_DOC_DIR}/voices
          FILES_MATCHING PATTERN "*.COPYING" PATTERN "*.COPYRIGHT.txt" PATTERN "*.README" PATTERN "*.README.txt")
else()
  message(STATUS "data/voices is missing: the installed copy has no speech voices (tools/fetch-voices.sh fetches them)")
endif()

# Documentation: the README at the top with docs/ beside it, so its links hold.
install(FILES README.md DESTINATION ${VELODNA_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${VELODNA_DOC_DIR}/docs PATTERN "man" EXCLUDE)

# Desktop menu entry, icon and software-centre description.
install(FILES dist/${VELODNA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(dist/${VELODNA_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/${VELODNA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${VELODNA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES dist/icons/velodna.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VELODNA_APP_ID}.svg)
foreach(size 48 64 128 256)
  install(FILES dist/icons/velodna-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VELODNA_APP_ID}.png)
endforeach()

# The Debian package: `cmake --build build --target package` (or `cpack` in
# build/) writes build/velodna_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velodna)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velodna")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Simulator of the fare display of a Japanese route bus")
# The summary above is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Shows the fare display above the driver of a Japanese route bus: seventy
seven-segment fare cells under their ticket numbers and a dot-matrix stop
name strip, with a console that steps a route stop by stop and an
announcement tape spoken in Japanese. Comes with a demo and the tools
hy3tool, in4tool and plgtool for fare files, settings files and ticket
plug-ins.")
set(CPACK_STRIP_FILES ON)
set(VELODNA_PACKAGE_MAINTAINER "Velodna maintainers <maintainers@velodna.example>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELODNA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Libraries come from dpkg-shlibdeps; these are read at run time by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-dseg, xfonts-shinonome, fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-ipaexfont-gothic, fonts-motoya-l-maruberi, timgm6mb-soundfont, qt6-translations-l10n")
# Without the synthesiser the announcement tape is switched off; all else works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "open-jtalk, open-jtalk-mecab-naist-jdic")
include(CPack)

# The installed layout, and the desktop entry and software-centre metainfo
# checked by the desktops' own validators.
if(BUILD_TESTING)
  add_test(NAME install.layout
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install/install_layout.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
  # Both install the build tree, which rewrites its install_manifest.txt.
  set_tests_properties(install.layout PROPERTIES TIMEOUT 120 RESOURCE_LOCK build_install)
  # The installed copy's first start and the next, read through the
  # accessibility bus (tests/CMakeLists.txt finds the system's Python).
  if(VELODNA_SYSTEM_PYTHON3)
    add_test(NAME install.first_run
      COMMAND ${VELODNA_SYSTEM_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/install/installed_first_run.py
              --cmake ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR})
    set_tests_properties(install.first_run PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 RESOURCE_LOCK build_install)
  endif()
  find_program(VELODNA_DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(VELODNA_APPSTREAMCLI appstreamcli)
  if(VELODNA_DESKTOP_FILE_VALIDATE AND VELODNA_APPSTREAMCLI)
    add_test(NAME install.desktop_entry
      COMMAND ${VELODNA_DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/dist/${VELODNA_APP_ID}.desktop)
    # No network here: the screenshot's address is checked for form only.
    add_test(NAME install.metainfo
      COMMAND ${VELODNA_APPSTREAMCLI} validate --no-net ${PROJECT_BINARY_DIR}/${VELODNA_APP_ID}.metainfo.xml)
  else()
    message(STATUS "desktop-file-validate or appstreamcli missing: the desktop files are not checked (tools/setup.sh installs them)")
  endif()
endif()
