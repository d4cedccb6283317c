# Installing the game (cmake --install) and its Debian package (cpack -G DEB). Under the
# install prefix, in the freedesktop layout, with the program where Debian's policy puts games:
#   games/sugarfall                                         the game (SUGARFALL_INSTALL_BINDIR)
#   share/sugarfall/                                        its resources, found at run time
#                                                           as ../share/sugarfall from the binary
#   share/applications/com.sugarfall.game.desktop           the menu entry
#   share/icons/hicolor/NxN/apps/com.sugarfall.game.png     the icon, rendered from our SVG
#   share/icons/hicolor/scalable/apps/com.sugarfall.game.svg
#   share/metainfo/com.sugarfall.game.metainfo.xml          the software centre's listing
#   share/man/man6/sugarfall.6.gz                           the manual page
#   share/doc/sugarfall/copyright, changelog.gz             who made it and what each version
#                                                           changed, in Debian's formats
include(GNUInstallDirs)

# The desktop and software-centre identity; the same reverse-DNS name as Application::identifier.
set(SUGARFALL_APP_ID com.sugarfall.game)
set(SUGARFALL_RELEASE_DATE 2026-12-24)  # of PROJECT_VERSION, for the metainfo's release list
set(SUGARFALL_HOMEPAGE "https://sugarfall.com" CACHE STRING
    "The game's web page, named in the metainfo")
set(SUGARFALL_SCREENSHOT_URL "${SUGARFALL_HOMEPAGE}/screenshots" CACHE STRING
    "Where the pictures of packaging/screenshots/ are published, for the metainfo")

# The program finds its resources as ../share/sugarfall from its own folder, so any folder
# one level under the prefix will do; "bin" suits a personal install into ~/.local.
set(SUGARFALL_INSTALL_BINDIR games CACHE STRING
    "Where the program goes under the install prefix (Debian's policy: games)")
install(TARGETS sugarfall RUNTIME DESTINATION ${SUGARFALL_INSTALL_BINDIR})
# The compilers' names and versions (.comment) are no use in an installed program; Debian's
# own packaging removes them as it strips, and so does this.
if(CMAKE_OBJCOPY)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SUGARFALL_INSTALL_BINDIR}/sugarfall\"
    COMMAND_ERROR_IS_FATAL ANY)")
endif()
install(DIRECTORY resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sugarfall
        PATTERN "*.md" EXCLUDE)

# The menu entry and the listing, in every language of the game: their {desktop.*} lines
# are filled from the language files.
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(desktop_file ${packaging_out}/${SUGARFALL_APP_ID}.desktop)
set(metainfo_file ${packaging_out}/${SUGARFALL_APP_ID}.metainfo.xml)
configure_file(packaging/${SUGARFALL_APP_ID}.metainfo.xml.in ${metainfo_file}.in @ONLY)
file(GLOB language_files CONFIGURE_DEPENDS resources/Localization/*)
add_executable(localize_desktop_files tools/localize_desktop_files.cpp)
target_link_libraries(localize_desktop_files PRIVATE sugarfall_game)
add_custom_command(OUTPUT ${desktop_file} ${metainfo_file}
  COMMAND localize_desktop_files ${CMAKE_SOURCE_DIR}/resources
          ${CMAKE_SOURCE_DIR}/packaging/${SUGARFALL_APP_ID}.desktop.in ${desktop_file}
          ${metainfo_file}.in ${metainfo_file}
  DEPENDS localize_desktop_files packaging/${SUGARFALL_APP_ID}.desktop.in ${metainfo_file}.in
          ${language_files}
  COMMENT "Translating the menu entry and the listing")
add_custom_target(sugarfall_desktop_files ALL DEPENDS ${desktop_file} ${metainfo_file})
install(FILES ${desktop_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page, compressed as Debian's policy asks (-n: no name or time in the file).
set(manual_page ${packaging_out}/sugarfall.6.gz)
add_custom_command(OUTPUT ${manual_page}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/sugarfall.6 > ${manual_page}
  DEPENDS packaging/sugarfall.6
  COMMENT "Compressing the manual page")
add_custom_target(sugarfall_manual_page ALL DEPENDS ${manual_page})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The copyright file (Debian's machine-readable format) and the changelog (Debian's format,
# a new entry for each version), compressed as the manual page is.
set(changelog ${packaging_out}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(sugarfall_changelog ALL DEPENDS ${changelog})
install(FILES packaging/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon at the sizes desktops ask for, drawn by the same SVG loader as the game's art.
add_executable(render_icons tools/render_icons.cpp)
target_link_libraries(render_icons PRIVATE sugarfall_platform)
set(SUGARFALL_ICON_SIZES 16 24 32 48 64 128 256 512)
set(icon_tree ${packaging_out}/icons)
set(icon_files)
foreach(size IN LISTS SUGARFALL_ICON_SIZES)
  list(APPEND icon_files ${icon_tree}/${size}x${size}/apps/${SUGARFALL_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND render_icons ${CMAKE_SOURCE_DIR}/packaging/sugarfall.svg ${icon_tree}
          ${SUGARFALL_APP_ID} ${SUGARFALL_ICON_SIZES}
  DEPENDS render_icons packaging/sugarfall.svg
  COMMENT "Rendering the icon at ${SUGARFALL_ICON_SIZES}")
add_custom_target(sugarfall_icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${icon_tree}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES packaging/sugarfall.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SUGARFALL_APP_ID}.svg)

# The Debian package. Library dependencies come from what the binary links (dpkg-shlibdeps).
# Named here: the fonts it looks up through fontconfig, which nothing links, HarfBuzz,
# which it reaches only through SDL2_ttf but relies on for shaping Thai and the CJK scripts,
# and SDL2_mixer, which it loads when the audio device opens.
set(CPACK_PACKAGE_NAME sugarfall)
set(CPACK_PACKAGE_VENDOR "Sugarfall")
set(CPACK_PACKAGE_CONTACT "Sugarfall developers <games@sugarfall.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "candy-merging physics puzzle game")
# Lines under 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION "\
Drop candies into a jar: two equal candies that touch merge into one of
twice the value. Free play chases the high score until the jar overflows,
the time challenge asks for a target candy before the clock runs out, and
numbered levels put an obstacle in the jar.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${SUGARFALL_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libharfbuzz0b, libsdl2-mixer-2.0-0, fonts-comfortaa, fonts-dejavu-core, fonts-noto-cjk, fonts-thai-tlwg")
include(CPack)

# The package built, unpacked into a scratch root and played there (the sanitizer build's
# binary is no installable program, so only the plain build runs it).
if(SUGARFALL_TESTS AND NOT SUGARFALL_SANITIZE)
  add_test(NAME InstallPackage
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install_package_test.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR} ${SUGARFALL_APP_ID})
endif()
