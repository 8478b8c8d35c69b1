# What `cmake --install` puts under the prefix.

include(GNUInstallDirs)

install(TARGETS rx11 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page's footer names the project's version.
configure_file(${PROJECT_SOURCE_DIR}/doc/rx11.1.in ${PROJECT_BINARY_DIR}/rx11.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rx11.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion on demand from a file named after the command.
install(FILES ${PROJECT_SOURCE_DIR}/completion/rx11.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME rx11)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
