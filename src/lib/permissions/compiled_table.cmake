# The page command permission table is a JSON file (the page's tests read it as it is), compiled
# into voviverevu_core as one text.
set(VOVIVEREVU_PERMISSIONS_JSON ${CMAKE_CURRENT_LIST_DIR}/command_permissions.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VOVIVEREVU_PERMISSIONS_JSON})
file(READ ${VOVIVEREVU_PERMISSIONS_JSON} VOVIVEREVU_PERMISSIONS_TEXT)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/command_permissions_json.cpp
  CONTENT "extern const char kCommandPermissionsJson[];\nconst char kCommandPermissionsJson[] = R\"vvtable(@VOVIVEREVU_PERMISSIONS_TEXT@)vvtable\";\n"
  @ONLY)
target_sources(voviverevu_core PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/command_permissions_json.cpp)
