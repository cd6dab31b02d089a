# Builds the page: `npm run build` into OUT_DIR with the program's settings file SETTINGS (may be
# empty), through scripts/web-npm, which installs the page's packages first when the lock file
# changed and keeps other builds of the checkout from reinstalling them meanwhile. Inputs:
# WEB_DIR, OUT_DIR, SETTINGS, STAMP.
set(ENV{VOVIVEREVU_PAGE_OUT_DIR} "${OUT_DIR}")
set(ENV{VOVIVEREVU_SETTINGS} "${SETTINGS}")
execute_process(COMMAND bash "${WEB_DIR}/../scripts/web-npm" npm run build RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm run build failed in ${WEB_DIR}")
endif()
file(TOUCH "${STAMP}")
