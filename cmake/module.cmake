# rx11_module(NAME SOURCE LIBRARY): the module rx11-NAME.so (target rx11_NAME_module), whose
# entry is in SOURCE and whose code is in the static LIBRARY, built beside the program, where
# the program looks for its modules in a build. It exports its entry alone: the code of the
# static libraries in it stays its own.
function(rx11_module name source library)
  add_library(rx11_${name}_module MODULE ${source})
  target_link_libraries(rx11_${name}_module PRIVATE ${library})
  target_link_options(rx11_${name}_module PRIVATE -Wl,--exclude-libs,ALL)
  set_target_properties(rx11_${name}_module PROPERTIES
    OUTPUT_NAME rx11-${name} PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
