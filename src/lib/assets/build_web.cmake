# Builds the page: `npm ci` when web/node_modules is missing or the lock file changed since the
# last install, then `npm run build` into OUT_DIR with the program's settings file SETTINGS (may
# be empty). Inputs: WEB_DIR, OUT_DIR, SETTINGS, STAMP.
set(lock_hash_file "${STAMP}.lock")
file(SHA256 "${WEB_DIR}/package-lock.json" lock_hash)
set(installed_hash "")
if(EXISTS "${lock_hash_file}")
  file(READ "${lock_hash_file}" installed_hash)
endif()
# An install made outside the build (scripts/test runs `npm ci` first) counts when npm's own
# record of it is not older than the lock file.
set(npm_record "${WEB_DIR}/node_modules/.package-lock.json")
if(NOT installed_hash STREQUAL lock_hash AND EXISTS "${npm_record}"
   AND NOT "${WEB_DIR}/package-lock.json" IS_NEWER_THAN "${npm_record}")
  set(installed_hash "${lock_hash}")
  file(WRITE "${lock_hash_file}" "${lock_hash}")
endif()
if(NOT EXISTS "${WEB_DIR}/node_modules" OR NOT installed_hash STREQUAL lock_hash)
  execute_process(COMMAND npm ci --no-audit --no-fund WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${WEB_DIR}")
  endif()
  file(WRITE "${lock_hash_file}" "${lock_hash}")
endif()
set(ENV{VOVIVEREVU_PAGE_OUT_DIR} "${OUT_DIR}")
set(ENV{VOVIVEREVU_SETTINGS} "${SETTINGS}")
execute_process(COMMAND npm run build WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm run build failed in ${WEB_DIR}")
endif()
file(TOUCH "${STAMP}")
