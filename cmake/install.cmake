# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it
# (tools/package.sh).

include(GNUInstallDirs)

install(TARGETS rx11 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page's footer names the project's version.
configure_file(${PROJECT_SOURCE_DIR}/doc/rx11.1.in ${PROJECT_BINARY_DIR}/rx11.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rx11.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion on demand from a file named after the command.
install(FILES ${PROJECT_SOURCE_DIR}/completion/rx11.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME rx11)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/examples/general-midi.setup
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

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
set(RX11_PACKAGE_MAINTAINER "rx11 maintainers <maintainers@users.noreply.c-seed-04cd4fa9.example>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RX11_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the shared libraries the installed program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
