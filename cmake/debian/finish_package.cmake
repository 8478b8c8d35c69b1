# Run by CPack on the installed files before it makes the Debian package of them: what Debian's
# own tools (dh_installchangelogs, dh_compress, dh_strip, dh_lintian) would have done.

set(RX11_PREFIX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(rx11_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${ARGN} failed")
  endif()
endfunction()

# gzip -9n: the best compression, and no name or time stamp in it, so that the same files
# give the same package.
function(rx11_compress file)
  file(REMOVE "${file}.gz")
  rx11_run(gzip -9n "${file}")
endfunction()

set(RX11_DOCDIR "${RX11_PREFIX}/${CPACK_RX11_DOCDIR}")
file(COPY_FILE "${CPACK_RX11_CHANGELOG}" "${RX11_DOCDIR}/changelog")
rx11_compress("${RX11_DOCDIR}/changelog")
rx11_compress("${RX11_PREFIX}/${CPACK_RX11_MANUAL}")

foreach(object IN ITEMS ${CPACK_RX11_PROGRAM} ${CPACK_RX11_MODULES})
  rx11_run("${CPACK_RX11_STRIP}" --remove-section=.comment --remove-section=.note
    "${RX11_PREFIX}/${object}")
endforeach()

file(READ "${CPACK_RX11_LINTIAN_OVERRIDES}" RX11_OVERRIDES)
if(CPACK_DEBIAN_PACKAGE_MAINTAINER MATCHES "@localhost>$")
  file(READ "${CPACK_RX11_LINTIAN_OVERRIDES}-localhost" RX11_LOCALHOST_OVERRIDES)
  string(APPEND RX11_OVERRIDES "${RX11_LOCALHOST_OVERRIDES}")
endif()
file(WRITE "${RX11_PREFIX}/share/lintian/overrides/rx11" "${RX11_OVERRIDES}")
