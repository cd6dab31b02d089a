# The window icon, compiled into voviverevu_core as constant data, and the page, compiled into a
# library of its own that the program links: voviverevu_core declares embedded_assets() and each
# executable links the one page it serves. The program's page, voviverevu_page, is the build of
# web/ (written to dist/ in the build folder, with the addresses of VOVIVEREVU_SETTINGS) once
# web/package.json exists, else the placeholder page next to this file. The placeholder page
# alone is voviverevu_placeholder_page, for the tests and tools that need no page, so that they
# build without the page's npm build.
# Both are object libraries: an executable that links one takes its objects whole, wherever the
# core library comes on the link line.
set(VV_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(VV_PLACEHOLDER_DIR ${CMAKE_CURRENT_LIST_DIR}/placeholder)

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
  set(VV_PAGE_DIR ${VV_PLACEHOLDER_DIR})
  file(GLOB_RECURSE vv_page_inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false ${VV_PAGE_DIR}/*)
endif()
file(GLOB_RECURSE vv_placeholder_inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false ${VV_PLACEHOLDER_DIR}/*)

# Every file of the folder goes into the table, whatever scripts the page's build split it into.
function(vv_page_library name folder inputs)
  set(source ${VV_GENERATED_DIR}/${name}.cpp)
  add_custom_command(
    OUTPUT ${source}
    COMMAND embed_assets table ${source} ${folder}
    DEPENDS embed_assets ${inputs}
    COMMENT "Compressing ${folder} into the asset table of ${name}")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE voviverevu_core)
endfunction()
vv_page_library(voviverevu_page ${VV_PAGE_DIR} "${vv_page_inputs}")
vv_page_library(voviverevu_placeholder_page ${VV_PLACEHOLDER_DIR} "${vv_placeholder_inputs}")

add_custom_command(
  OUTPUT ${VV_GENERATED_DIR}/default_icon.cpp
  COMMAND embed_assets icon ${VV_GENERATED_DIR}/default_icon.cpp ${PROJECT_SOURCE_DIR}/icons/icon.png 256 256
  DEPENDS embed_assets ${PROJECT_SOURCE_DIR}/icons/icon.png
  COMMENT "Embedding the window icon")
target_sources(voviverevu_core PRIVATE ${VV_GENERATED_DIR}/default_icon.cpp)
# The tests compare what the program serves with these files.
set(VV_PAGE_DIR ${VV_PAGE_DIR} CACHE INTERNAL "the folder of the embedded page")
