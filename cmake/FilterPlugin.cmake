# filter_plugin(NAME CORE SOURCES... RESOURCE_TABLE FILE RESOURCE_SCRIPT FILE)
#
# Builds the loadable module NAME from SOURCES (the thin shell that exports
# toolSHL) and the ordinary static library CORE that holds the plug-in's
# logic (tests link CORE directly).  The registration resource comes from
# RESOURCE_TABLE (a source exporting the table hostResourceTable) on POSIX
# systems and from RESOURCE_SCRIPT (a resource script) on Windows.
#
# POSIX: NAME.so, built with hidden visibility, so the module exports only
# what PLUGIN_EXPORT marks.  Windows: NAME.dll, a PE32 DLL that exports only
# toolSHL (plugin.def) and carries the C and C++ runtimes and every static
# library it links, so that it is one file beside the host's own DLLs.
function(filter_plugin name core)
  cmake_parse_arguments(PARSE_ARGV 2 plugin "" "RESOURCE_TABLE;RESOURCE_SCRIPT" "")
  add_library(${name} MODULE ${plugin_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${core})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${FILTERHOST_PLUGIN_SUBDIR})
  if(WIN32)
    target_sources(${name} PRIVATE ${plugin_RESOURCE_SCRIPT} ${CMAKE_SOURCE_DIR}/cmake/plugin.def)
    # No auto-import: the host's data must be reached through dllimport.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++
                        -Wl,--no-undefined -Wl,--exclude-all-symbols -Wl,--disable-auto-import)
  else()
    target_sources(${name} PRIVATE ${plugin_RESOURCE_TABLE})
    set_target_properties(${name} PROPERTIES
      INSTALL_RPATH "$ORIGIN/${FILTERHOST_LIBDIR_FROM_PLUGINS}"
      BUILD_RPATH "$ORIGIN/${FILTERHOST_LIBDIR_FROM_PLUGINS}")
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION ${FILTERHOST_PLUGIN_SUBDIR})
endfunction()

# filter_core(NAME SOURCES...): the static library behind a plug-in.
function(filter_core name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()
