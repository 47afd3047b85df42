# The program's Japanese texts: translations/*.ts, kept in the repository
# and brought up to date with lupdate, compiled by lrelease into
# <build>/translations/*.qm, where a copy run from the build tree finds
# them; an installed copy finds them in share/velodna/translations.
set(velodna_qt_bins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS} /usr/lib/qt6/bin)
find_program(VELODNA_LRELEASE NAMES lrelease lrelease-qt6 HINTS ${velodna_qt_bins} REQUIRED)
find_program(VELODNA_LUPDATE NAMES lupdate lupdate-qt6 HINTS ${velodna_qt_bins})

file(GLOB velodna_ts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/*.ts)
set(velodna_qm)
foreach(ts ${velodna_ts})
  get_filename_component(n ${ts} NAME_WE)
  set(qm ${PROJECT_BINARY_DIR}/translations/${n}.qm)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/translations
    COMMAND ${VELODNA_LRELEASE} -silent ${ts} -qm ${qm}
    DEPENDS ${ts}
    COMMENT "Compiling ${n}.ts")
  list(APPEND velodna_qm ${qm})
endforeach()
add_custom_target(velodna_translations ALL DEPENDS ${velodna_qm})
foreach(t VelodnaDar4 hy3tool in4tool plgtool velodnactl)
  add_dependencies(${t} velodna_translations)
endforeach()
install(FILES ${velodna_qm} DESTINATION ${CMAKE_INSTALL_DATADIR}/velodna/translations)

if(BUILD_TESTING)
  # Every text has its translation, and the files hold every text of the
  # sources (lupdate finds none new).
  if(VELODNA_LUPDATE)
    add_test(NAME translations.complete
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/tools/translations_complete.sh ${VELODNA_LUPDATE} ${PROJECT_SOURCE_DIR})
  else()
    message(STATUS "lupdate missing: the translations are not checked (tools/setup.sh installs qt6-l10n-tools)")
  endif()
  # --help and the error lines follow the locale, in one language each.
  add_test(NAME translations.command_line
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/tools/command_line_language.sh $<TARGET_FILE:VelodnaDar4>
      $<TARGET_FILE:hy3tool> $<TARGET_FILE:in4tool> $<TARGET_FILE:plgtool>)
  set_tests_properties(translations.command_line PROPERTIES TIMEOUT 120)
endif()
