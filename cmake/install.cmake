# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it
# (tools/package.sh).

include(GNUInstallDirs)

install(TARGETS rx11 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The modules of the MIDI stacks and of curses, where the program looks for them from its own
# folder.
install(TARGETS rx11_jack_module rx11_alsa_module rx11_curses_module
  LIBRARY DESTINATION ${RX11_MODULE_DIR})
# The manual page's footer names the project's version; its FILES, where the modules and the
# completion are.
set(RX11_MODULE_DIR_FULL ${CMAKE_INSTALL_FULL_LIBDIR}/rx11)
set(RX11_COMPLETION_FULL ${CMAKE_INSTALL_FULL_DATADIR}/bash-completion/completions/rx11)
configure_file(${PROJECT_SOURCE_DIR}/doc/rx11.1.in ${PROJECT_BINARY_DIR}/rx11.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rx11.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion on demand from a file named after the command.
install(FILES ${PROJECT_SOURCE_DIR}/completion/rx11.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME rx11)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/examples/general-midi.setup
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The licence in Debian's machine-readable copyright format: the permission notice of LICENSE,
# each line indented by one blank and each empty line a lone dot.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE RX11_LICENSE_TEXT)
string(FIND "${RX11_LICENSE_TEXT}" "Permission is hereby granted" RX11_NOTICE_START)
string(SUBSTRING "${RX11_LICENSE_TEXT}" ${RX11_NOTICE_START} -1 RX11_LICENSE_TEXT)
string(STRIP "${RX11_LICENSE_TEXT}" RX11_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" RX11_LICENSE_TEXT "${RX11_LICENSE_TEXT}")
string(REPLACE "\n" "\n " RX11_LICENSE_TEXT " ${RX11_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/copyright
  @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rx11)
set(CPACK_PACKAGE_VENDOR "rx11 maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control a Yamaha RX11 drum machine over MIDI")
# Lines of the control file's description, each under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
"rx11 runs in a terminal and talks to a Yamaha RX11 drum machine through a MIDI
interface (an ALSA raw MIDI device, a serial port, the ALSA sequencer or JACK):
it sends the real-time messages and song select, sets every drum and instrument
parameter, backs up the RX11's pattern/song memory and parameters into the ten
banks of its bank file RX11.DAT or into .syx files, and sends them back.
Commands do the same from scripts. A built-in simulated RX11 lets everything be
tried without the instrument.")
# The project has no mail domain of its own: its address is on the machine that reads it (with
# lintian's overrides for that address, cmake/debian/lintian-overrides-localhost). A
# distributor names itself here.
set(RX11_PACKAGE_MAINTAINER "rx11 authors <rx11@localhost>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RX11_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the shared libraries the program and its curses module link (dpkg-shlibdeps, run
# on those two alone by the script below when CPack makes the package). Recommends: the
# libraries of the MIDI stacks, which only their modules link; without them everything but
# alsa: and jack: works.
configure_file(${PROJECT_SOURCE_DIR}/cmake/program_depends.cmake.in
  ${PROJECT_BINARY_DIR}/program_depends.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/program_depends.cmake)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${RX11_JACK_PACKAGE}, ${RX11_RTMIDI_PACKAGE}")
# The completion the package installs is loaded by bash-completion, which interactive shells
# have where it is installed; without it nothing but the completion is missing.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's own files, its changelog, the man page compressed and the program stripped as
# Debian's tools leave them: cmake/debian/finish_package.cmake, once CPack has installed the
# files.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog
  @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/finish_package.cmake)
set(CPACK_RX11_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
set(CPACK_RX11_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides)
set(CPACK_RX11_PROGRAM ${CMAKE_INSTALL_BINDIR}/rx11)
set(CPACK_RX11_MODULES ${RX11_MODULE_DIR}/rx11-jack.so ${RX11_MODULE_DIR}/rx11-alsa.so
  ${RX11_MODULE_DIR}/rx11-curses.so)
set(CPACK_RX11_MANUAL ${CMAKE_INSTALL_MANDIR}/man1/rx11.1)
set(CPACK_RX11_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_RX11_STRIP ${CMAKE_STRIP})
include(CPack)
