# filter_plugin(NAME CORE SOURCES...)
#
# Builds the loadable module NAME.so from SOURCES (the thin shell that exports
# toolSHL and the resource table) and the ordinary static library CORE that
# holds the plug-in's logic (tests link CORE directly).  Everything is built
# with hidden visibility, so the module exports only what PLUGIN_EXPORT marks.
function(filter_plugin name core)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE ${core})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${FILTERHOST_PLUGIN_SUBDIR}
    INSTALL_RPATH "$ORIGIN/../.."
    BUILD_RPATH "$ORIGIN/../..")
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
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
