# Hardening of every release build: the flags Debian builds its packages with
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all: format checks, fortified libc functions, the stack
# protector, a position-independent executable, a read-only GOT with -z relro -z now), as
# dpkg-buildflags gives them where it is installed, else a built-in set of the same.
# Sanitizer and fuzzing builds go without: the sanitizers check those libc calls themselves,
# and the fortified forms would hide them from their interceptors.

include(CheckPIESupported)

set(RX11_BUILTIN_HARDENING_COMPILE
  -Wformat -Werror=format-security -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
  -fstack-protector-strong)
set(RX11_BUILTIN_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)

# The flags of one dpkg-buildflags kind (CPPFLAGS, CXXFLAGS, LDFLAGS) that hardening=+all adds:
# those it gives with it less those it gives without, so that the optimisation and debugging
# flags of Debian's own builds stay out.
function(rx11_dpkg_hardening_flags kind out)
  foreach(setting +all -all)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${setting}
        ${RX11_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags${setting} UNIX_COMMAND "${flags}")
  endforeach()
  if(flags-all)
    list(REMOVE_ITEM flags+all ${flags-all})
  endif()
  set(${out} ${flags+all} PARENT_SCOPE)
endfunction()

if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT RX11_SANITIZE AND NOT RX11_FUZZ)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  check_pie_supported()
  find_program(RX11_DPKG_BUILDFLAGS dpkg-buildflags)
  if(RX11_DPKG_BUILDFLAGS)
    rx11_dpkg_hardening_flags(CPPFLAGS RX11_HARDENING_PREPROCESSOR)
    rx11_dpkg_hardening_flags(CXXFLAGS RX11_HARDENING_COMPILE)
    list(PREPEND RX11_HARDENING_COMPILE ${RX11_HARDENING_PREPROCESSOR})
    rx11_dpkg_hardening_flags(LDFLAGS RX11_HARDENING_LINK)
  else()
    set(RX11_HARDENING_COMPILE ${RX11_BUILTIN_HARDENING_COMPILE})
    set(RX11_HARDENING_LINK ${RX11_BUILTIN_HARDENING_LINK})
  endif()
  add_compile_options(${RX11_HARDENING_COMPILE})
  add_link_options(${RX11_HARDENING_LINK})
endif()
