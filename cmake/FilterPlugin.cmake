# filter_plugin(NAME CORE SOURCES... [NO_INSTALL] REGISTRATION_TEXT HEADER
#               REGISTRATION_MACRO MACRO)
#
# Builds the loadable module NAME from SOURCES (the thin shell that exports
# toolSHL) and the ordinary static library CORE that holds the plug-in's
# logic (tests link CORE directly).  The registration resource ("PELO" /
# "MESSAGES", language 1036) holds the bytes of the string literal MACRO
# defined in HEADER (the plug-in's registration_text.h, preprocessor
# definitions only): on POSIX systems a table hostResourceTable made from
# filtershell/registration/resource_table.cpp.in, on Windows a resource
# script made from filtershell/registration/registration.rc.in.  NO_INSTALL:
# a module of the tests, left out of the installation.
#
# POSIX: NAME.so, built with hidden visibility, so the module exports only
# what PLUGIN_EXPORT marks.  Windows: NAME.dll, a PE32 DLL that exports only
# toolSHL (plugin.def) and carries the C and C++ runtimes and every static
# library it links, so that it is one file beside the host's own DLLs.
function(filter_plugin name core)
  cmake_parse_arguments(PARSE_ARGV 2 plugin "NO_INSTALL" "REGISTRATION_TEXT;REGISTRATION_MACRO" "")
  if(NOT plugin_REGISTRATION_TEXT OR NOT plugin_REGISTRATION_MACRO)
    message(FATAL_ERROR "filter_plugin(${name}): REGISTRATION_TEXT and REGISTRATION_MACRO are needed")
  endif()
  set(plugin_NAME ${name})
  get_filename_component(plugin_HEADER ${plugin_REGISTRATION_TEXT} ABSOLUTE)
  set(plugin_MACRO ${plugin_REGISTRATION_MACRO})
  set(registration ${CMAKE_SOURCE_DIR}/filtershell/registration)
  configure_file(${registration}/resource_table.cpp.in ${name}_resource_table.cpp @ONLY)
  configure_file(${registration}/registration.rc.in ${name}_registration.rc @ONLY)
  add_library(${name} MODULE ${plugin_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${core})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${FILTERHOST_PLUGIN_SUBDIR})
  if(WIN32)
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_registration.rc
                   ${CMAKE_SOURCE_DIR}/cmake/plugin.def)
    # No auto-import: the host's data must be reached through dllimport.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++
                        -Wl,--no-undefined -Wl,--exclude-all-symbols -Wl,--disable-auto-import)
  else()
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_resource_table.cpp)
    set_target_properties(${name} PROPERTIES
      INSTALL_RPATH "$ORIGIN/${FILTERHOST_LIBDIR_FROM_PLUGINS}"
      BUILD_RPATH "$ORIGIN/${FILTERHOST_LIBDIR_FROM_PLUGINS}")
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  endif()
  if(NOT plugin_NO_INSTALL)
    install(TARGETS ${name} LIBRARY DESTINATION ${FILTERHOST_PLUGIN_SUBDIR})
  endif()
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
