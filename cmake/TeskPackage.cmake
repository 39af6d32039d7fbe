# The installed layout and the Debian package (`cpack -G DEB` in the build
# folder, or scripts/package.sh):
#   /usr/lib/tesk/      the program folder: client, helpers, device library,
#                       page and shipped documents, and the marker that makes
#                       the client write below each user's own folders
#   /usr/bin/tesk       a link to the client
#   /usr/share/...      desktop entry, icons, AppStream metainfo, manual page,
#                       copyright and changelog
include(GNUInstallDirs)

set(TESK_PROGRAM_INSTALL_DIR lib/tesk)
set(TESK_LINUX_DIR ${CMAKE_SOURCE_DIR}/resources/linux)
set(TESK_PACKAGE_WORK ${CMAKE_BINARY_DIR}/package-files)
set(TESK_APP_ID org.tesk.Tesk)

install(TARGETS tesk Updater CrashReporter hxctl RUNTIME DESTINATION ${TESK_PROGRAM_INSTALL_DIR})
# Both device libraries: ratbagd's for the mice the user owns (an installed
# copy's default), and the demo mouse.
install(TARGETS hx hx_ratbag LIBRARY DESTINATION ${TESK_PROGRAM_INSTALL_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/sim/libhx.conf DESTINATION ${TESK_PROGRAM_INSTALL_DIR})
# The page as staged: its scripts joined into one, js/page.js, which is the
# only script the staged index.html loads.
install(DIRECTORY ${TESK_STAGE_DIR}/view/ DESTINATION ${TESK_PROGRAM_INSTALL_DIR}/view
  PATTERN "*.js" EXCLUDE)
install(FILES ${TESK_STAGE_DIR}/view/js/page.js DESTINATION ${TESK_PROGRAM_INSTALL_DIR}/view/js)
# The compiled catalogues of the program's own texts (po/).
install(DIRECTORY ${TESK_STAGE_DIR}/translations/ DESTINATION ${TESK_PROGRAM_INSTALL_DIR}/translations
  FILES_MATCHING PATTERN "*.json")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/profiles/
  DESTINATION ${TESK_PROGRAM_INSTALL_DIR}/Resources/profiles)

# Generated files: the marker, the link, the compressed documents and the
# icon's bitmap sizes.
file(MAKE_DIRECTORY ${TESK_PACKAGE_WORK})
file(WRITE ${TESK_PACKAGE_WORK}/installed-copy
  "The package manager owns this folder: tesk writes below each user's folders.\n")
file(CREATE_LINK ../lib/tesk/tesk ${TESK_PACKAGE_WORK}/tesk SYMBOLIC)
install(FILES ${TESK_PACKAGE_WORK}/installed-copy DESTINATION ${TESK_PROGRAM_INSTALL_DIR})
install(FILES ${TESK_PACKAGE_WORK}/tesk DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(RSVG_CONVERT rsvg-convert)
set(package_outputs)
foreach(doc changelog tesk.1)
  add_custom_command(OUTPUT ${TESK_PACKAGE_WORK}/${doc}.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${TESK_LINUX_DIR}/${doc} > ${TESK_PACKAGE_WORK}/${doc}.gz
    DEPENDS ${TESK_LINUX_DIR}/${doc} VERBATIM)
  list(APPEND package_outputs ${TESK_PACKAGE_WORK}/${doc}.gz)
endforeach()
# The desktop entry and the AppStream metainfo in every language of the
# catalogues (po/), from their English in resources/linux/.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB linux_catalogues CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
add_custom_command(
  OUTPUT ${TESK_PACKAGE_WORK}/linux/${TESK_APP_ID}.desktop ${TESK_PACKAGE_WORK}/linux/${TESK_APP_ID}.metainfo.xml
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/catalogues.py linux ${CMAKE_SOURCE_DIR}
    ${TESK_PACKAGE_WORK}/linux
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/catalogues.py ${linux_catalogues} ${TESK_LINUX_DIR}/${TESK_APP_ID}.desktop
    ${TESK_LINUX_DIR}/${TESK_APP_ID}.metainfo.xml
  VERBATIM)
list(APPEND package_outputs ${TESK_PACKAGE_WORK}/linux/${TESK_APP_ID}.desktop
  ${TESK_PACKAGE_WORK}/linux/${TESK_APP_ID}.metainfo.xml)
set(TESK_ICON_SIZES 16 24 32 48 64 128 256)
if(RSVG_CONVERT)
  foreach(size ${TESK_ICON_SIZES})
    set(png ${TESK_PACKAGE_WORK}/icons/${size}/${TESK_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TESK_PACKAGE_WORK}/icons/${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TESK_LINUX_DIR}/${TESK_APP_ID}.svg
      DEPENDS ${TESK_LINUX_DIR}/${TESK_APP_ID}.svg VERBATIM)
    list(APPEND package_outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: the package gets the scalable icon only")
endif()
add_custom_target(tesk_package_files ALL DEPENDS ${package_outputs})

install(FILES ${TESK_LINUX_DIR}/${TESK_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TESK_PACKAGE_WORK}/linux/${TESK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TESK_PACKAGE_WORK}/linux/${TESK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TESK_PACKAGE_WORK}/tesk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TESK_LINUX_DIR}/copyright ${TESK_PACKAGE_WORK}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The tesk developers")
set(CPACK_PACKAGE_CONTACT "The tesk developers <developers@tesk.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure a USB gaming mouse")
# The long description; CPack puts the summary above it.
set(CPACK_PACKAGE_DESCRIPTION "tesk sets up a gaming mouse: its DPI stages and their colours, the report
rate, what each button does, keyboard macros recorded from the keyboard, and
modes that switch while a bound program runs. It configures the mice ratbagd
knows, and comes with a demo mouse. It keeps running in the tray with global
hot keys, and saves each user's settings in their own folders.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binaries link, as dpkg-shlibdeps finds them; the daemon
# that reaches the user's mice is recommended (without it the client says how
# to get it, and the demo mouse still works).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in the user's language (its dialogs' buttons) come from
# Debian's catalogues for Qt.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ratbagd, qttranslations5-l10n")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
