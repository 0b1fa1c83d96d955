# What `cmake --install` and the Debian package add around the programs: manual pages, the autostart entry,
# the package's documentation files, and the CPack settings of `./dev package`.

# Manual pages are installed compressed without a time stamp, so that two builds give the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(fw_man_pages "")
foreach(page fenwarde.1 fenwarde-tool.1)
    set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                       COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${compressed}
                       DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page} VERBATIM)
    list(APPEND fw_man_pages ${compressed})
endforeach()
set(fw_changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${fw_changelog}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
                   COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/data/debian/changelog > ${fw_changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog VERBATIM)
add_custom_target(man_pages ALL DEPENDS ${fw_man_pages} ${fw_changelog})
install(FILES ${fw_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${fw_changelog} ${PROJECT_SOURCE_DIR}/data/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fenwarde)

# At login the program starts into the tray ("Hide"); XDG autostart entries of packages live in /etc/xdg.
set(FENWARDE_AUTOSTART_DIR /etc/xdg/autostart CACHE PATH "Where the autostart entry is installed")
install(FILES ${PROJECT_SOURCE_DIR}/data/fenwarde-autostart.desktop DESTINATION ${FENWARDE_AUTOSTART_DIR}
        RENAME fenwarde.desktop)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fenwarde)
set(CPACK_PACKAGE_VENDOR "The fenwarde developers")
set(CPACK_PACKAGE_CONTACT "The fenwarde developers <maintainers@users.noreply.c-seed-dfc8a085.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for the VQ47 and VQ31 gaming keyboards")
set(CPACK_PACKAGE_DESCRIPTION
    "Profiles, key assignments, macros, lighting and performance settings of\n\
the VQ47 (Norvaltide Fenwarde) and VQ31 (Q2) USB gaming keyboards, with\n\
program-based profile switching and firmware update, in skinned windows\n\
that live in the system tray.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/postrm
    ${PROJECT_SOURCE_DIR}/data/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
