# What `cmake --install` puts under the prefix (`--prefix ~/.local` for one player): the program,
# its desktop entry named after the application identifier (VOVIVEREVU_IDENTIFIER), and its icon
# in the hicolor theme.
include(GNUInstallDirs)

# The pictures of the icon in the theme, by the theme's size (the bundle icons and the logo).
set(VOVIVEREVU_THEME_ICONS
  "32x32|icons/32x32.png" "128x128|icons/128x128.png" "256x256|icons/128x128@2x.png"
  "512x512|icons/logo.png")

install(TARGETS voviverevu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(entry IN LISTS VOVIVEREVU_THEME_ICONS)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 size)
  list(GET entry 1 file)
  install(FILES "${PROJECT_SOURCE_DIR}/${file}"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps"
    RENAME "${VOVIVEREVU_IDENTIFIER}.png")
endforeach()

# The entry names the program by its installed path, which is known only once the prefix is.
install(CODE "
  set(VOVIVEREVU_IDENTIFIER \"${VOVIVEREVU_IDENTIFIER}\")
  set(VOVIVEREVU_ENTRY_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/launcher.desktop.in\")
  set(VOVIVEREVU_ENTRY_DIR \"${PROJECT_BINARY_DIR}/desktop\")
  set(VOVIVEREVU_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(VOVIVEREVU_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(VOVIVEREVU_PROGRAM_NAME \"$<TARGET_FILE_NAME:voviverevu>\")
")
install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/install_desktop_entry.cmake")
