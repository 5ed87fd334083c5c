# What `cmake --install` puts where, and the .deb that CPack makes of it (`cpack -G DEB` in the build
# folder). With the prefix /usr (the package's):
#   bin/vaultmere                                  the program
#   libexec/xscreensaver/vaultmere                 the XScreenSaver hack (a link to the program)
#   share/xscreensaver/config/vaultmere.xml        its options for XScreenSaver's settings
#   share/man/man6/vaultmere.6.gz                  the manual page (section 6, like the hacks)
#   share/applications/vaultmere-settings.desktop  the settings dialog
#   share/applications/screensavers/vaultmere.desktop   the saver, for MATE and Xfce
#   share/icons/hicolor/SIZExSIZE/apps/vaultmere.png    icons
#   share/doc/vaultmere/{copyright,changelog.gz}

include(GNUInstallDirs)

set(VM_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS vaultmere RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# XScreenSaver looks for its hacks in one folder whatever the prefix of the program.
set(VM_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(CODE "
  set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VM_HACK_DIR}\")
  file(MAKE_DIRECTORY \"\${dir}\")
  file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${VM_HACK_DIR}\"
       \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vaultmere\")
  message(STATUS \"Installing: \${dir}/vaultmere -> \${target}\")
  file(CREATE_LINK \"\${target}\" \"\${dir}/vaultmere\" SYMBOLIC)")
install(FILES ${VM_PACKAGING_DIR}/xscreensaver/vaultmere.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

# Manual pages and the changelog go compressed, as Debian wants them (-n: no name or time inside, so
# the same sources give the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VM_PACKAGE_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${VM_PACKAGE_BUILD_DIR}/vaultmere.6.gz ${VM_PACKAGE_BUILD_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VM_PACKAGE_BUILD_DIR}
  COMMAND ${GZIP_PROGRAM} -9n -c ${VM_PACKAGING_DIR}/vaultmere.6 > ${VM_PACKAGE_BUILD_DIR}/vaultmere.6.gz
  COMMAND ${GZIP_PROGRAM} -9n -c ${VM_PACKAGING_DIR}/debian/changelog > ${VM_PACKAGE_BUILD_DIR}/changelog.gz
  DEPENDS ${VM_PACKAGING_DIR}/vaultmere.6 ${VM_PACKAGING_DIR}/debian/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(packaging_files ALL DEPENDS ${VM_PACKAGE_BUILD_DIR}/vaultmere.6.gz ${VM_PACKAGE_BUILD_DIR}/changelog.gz)
install(FILES ${VM_PACKAGE_BUILD_DIR}/vaultmere.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${VM_PACKAGE_BUILD_DIR}/changelog.gz ${VM_PACKAGING_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/vaultmere-settings.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VM_PACKAGING_DIR}/desktop/vaultmere-screensaver.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers RENAME vaultmere.desktop)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${VM_GEN_DIR}/media/pictures/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vaultmere.png)
endforeach()

# --- the .deb ---------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vaultmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Vaultmere maintainers <vaultmere-maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D screen saver: a candle-lit church at night")
set(CPACK_PACKAGE_DESCRIPTION
    "A camera glides along recorded tracks through a stone church at night and
cross-fades between tracks; candles flicker and throw light, light glows
through the windows, the polished floor mirrors the hall, and organ music
plays. Runs as an XScreenSaver hack, in MATE and Xfce, or on its own; its
media travel inside the one executable.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies from the executable itself (dpkg-shlibdeps), plus the GL drivers it loads by
# name at run time, which no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri | libgl1-amber-dri, libegl-mesa0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")
include(CPack)
