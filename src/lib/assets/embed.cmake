# The page and the window icon, compiled into voviverevu_core as constant data. The page is the
# build of web/ (written to dist/ in the build folder, with the addresses of VOVIVEREVU_SETTINGS)
# once web/package.json exists, else the placeholder page next to this file.
set(VV_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)

add_executable(embed_assets ${CMAKE_CURRENT_LIST_DIR}/../../build_tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::PIXBUF)

set(VV_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
if(EXISTS ${VV_WEB_DIR}/package.json)
  set(VV_PAGE_DIR ${CMAKE_BINARY_DIR}/dist)
  file(GLOB_RECURSE vv_web_sources CONFIGURE_DEPENDS LIST_DIRECTORIES false
    ${VV_WEB_DIR}/src/* ${VV_WEB_DIR}/public/*)
  file(GLOB vv_web_top CONFIGURE_DEPENDS LIST_DIRECTORIES false ${VV_WEB_DIR}/*)
  add_custom_command(
    OUTPUT ${VV_GENERATED_DIR}/web_build.stamp
    # The page takes its addresses from the same settings file as the program.
    COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${VV_WEB_DIR} -DOUT_DIR=${VV_PAGE_DIR}
            "-DSETTINGS=${VOVIVEREVU_SETTINGS}" -DSTAMP=${VV_GENERATED_DIR}/web_build.stamp
            -P ${CMAKE_CURRENT_LIST_DIR}/build_web.cmake
    DEPENDS ${vv_web_sources} ${vv_web_top} ${CMAKE_CURRENT_LIST_DIR}/build_web.cmake ${VOVIVEREVU_SETTINGS}
    COMMENT "Building the page (web/ into ${VV_PAGE_DIR})"
    USES_TERMINAL)
  set(vv_page_inputs ${VV_GENERATED_DIR}/web_build.stamp)
else()
  set(VV_PAGE_DIR ${CMAKE_CURRENT_LIST_DIR}/placeholder)
  file(GLOB_RECURSE vv_page_inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false ${VV_PAGE_DIR}/*)
endif()

add_custom_command(
  OUTPUT ${VV_GENERATED_DIR}/embedded_assets.cpp
  COMMAND embed_assets table ${VV_GENERATED_DIR}/embedded_assets.cpp ${VV_PAGE_DIR}
  DEPENDS embed_assets ${vv_page_inputs}
  COMMENT "Compressing the page into the asset table")
add_custom_command(
  OUTPUT ${VV_GENERATED_DIR}/default_icon.cpp
  COMMAND embed_assets icon ${VV_GENERATED_DIR}/default_icon.cpp ${PROJECT_SOURCE_DIR}/icons/icon.png 256 256
  DEPENDS embed_assets ${PROJECT_SOURCE_DIR}/icons/icon.png
  COMMENT "Embedding the window icon")
target_sources(voviverevu_core PRIVATE ${VV_GENERATED_DIR}/embedded_assets.cpp ${VV_GENERATED_DIR}/default_icon.cpp)
# The tests compare what the program serves with these files.
set(VV_PAGE_DIR ${VV_PAGE_DIR} CACHE INTERNAL "the folder of the embedded page")
