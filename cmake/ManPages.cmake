# Each program's man page is made at build time by help2man from the
# program's own --help and --version, with docs/man/<program>.h2m adding what
# --help cannot carry (description, keys, files), so the page and the help
# cannot drift apart. Made in English, the language of the sources.
find_program(VELODNA_HELP2MAN help2man REQUIRED)

set(velodna_man_pages)
foreach(prog VelodnaDar4 hy3tool in4tool plgtool velodnactl)
  set(page ${PROJECT_BINARY_DIR}/man/${prog}.1)
  set(include ${PROJECT_SOURCE_DIR}/docs/man/${prog}.h2m)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env --unset=LANGUAGE --unset=LC_MESSAGES LANG=C.UTF-8 LC_ALL=C.UTF-8
            QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            ${VELODNA_HELP2MAN} --no-info --section=1 --locale=C.UTF-8 --include=${include}
            --output=${page} $<TARGET_FILE:${prog}>
    DEPENDS ${prog} ${include}
    COMMENT "Writing the man page of ${prog}")
  list(APPEND velodna_man_pages ${page})
endforeach()
add_custom_target(velodna_man_pages ALL DEPENDS ${velodna_man_pages})
install(FILES ${velodna_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(BUILD_TESTING)
  add_test(NAME install.man_pages
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install/man_pages.sh ${PROJECT_BINARY_DIR}/man
      $<TARGET_FILE:VelodnaDar4> $<TARGET_FILE:hy3tool> $<TARGET_FILE:in4tool> $<TARGET_FILE:plgtool> $<TARGET_FILE:velodnactl>)
endif()
