# What `cmake --install` puts under the prefix.

# The manual page's footer names the project's version.
configure_file(${PROJECT_SOURCE_DIR}/doc/rx11.1.in ${PROJECT_BINARY_DIR}/rx11.1 @ONLY)
