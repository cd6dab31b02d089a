# Writes the compiled settings (settings_values.inc, included by settings.cpp) from their defaults,
# the real public addresses, overridden by the keys of the JSON object in SETTINGS_FILE (if set).
# Inputs: SETTINGS_FILE (may be empty), ALLOW_HTTP (ON: http://127.0.0.1:PORT addresses pass too),
# OUTPUT. Also runs on its own: cmake -DSETTINGS_FILE=... -DALLOW_HTTP=... -DOUTPUT=... -P settings.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# key, member of vv::Settings, kind (url, host, key, digits), default
set(_vv_settings_table
  "launcherUrl|launcher_url|url|https://launcher.brinmoor.fr/www"
  "apiUrl|api_url|url|https://brinmoor.fr/api"
  "makerHost|maker_host|host|haldrex.fr"
  "productHost|product_host|host|brinmoor.fr"
  "updaterPublicKey|updater_public_key|key|dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOUI4NUI4NjAxQjY0RTE4QQpSV1NLNFdRYllMaUZteVRhSFJvT21RYkdQZkFhNVR3KzNCdHNSN0RoWUNjamF4TmFyd05pdFkzTAo="
  "discordClientId|discord_client_id|digits|130487126938451052"
  "versionManifestUrl|version_manifest_url|url|https://piston-meta.mojang.com/mc/game/version_manifest_v2.json"
  "javaRuntimeIndexUrl|java_runtime_index_url|url|https://piston-meta.mojang.com/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json"
  "assetsBase|assets_base|url|https://resources.download.minecraft.net"
  "fabricBase|fabric_base|url|https://meta.fabricmc.net/"
  "quiltBase|quilt_base|url|https://meta.quiltmc.org/"
  "forgeMaven|forge_maven|url|https://maven.minecraftforge.net/"
  "neoforgeMaven|neoforge_maven|url|https://maven.neoforged.net/releases/"
)

set(_vv_label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
set(_vv_dns "${_vv_label}(\\.${_vv_label})*")
# Path, query and fragment: URL characters only (no blanks, quotes or backslashes).
set(_vv_rest "([/?#][A-Za-z0-9._~:/?#@!$&'()*+,;=%-]*)?")
set(_vv_port "(:[1-9][0-9]*)?")

function(_vv_check_setting key kind value)
  set(ok FALSE)
  if(kind STREQUAL "url")
    if(value MATCHES "^https://${_vv_dns}${_vv_port}${_vv_rest}$")
      set(ok TRUE)
    elseif(ALLOW_HTTP AND value MATCHES "^http://127\\.0\\.0\\.1:[1-9][0-9]*${_vv_rest}$")
      set(ok TRUE)
    endif()
    set(expected "an https address${_vv_http_note}")
  elseif(kind STREQUAL "host")
    if(value MATCHES "^${_vv_dns}$")
      set(ok TRUE)
    elseif(ALLOW_HTTP AND value MATCHES "^127\\.0\\.0\\.1${_vv_port}$")
      set(ok TRUE)
    endif()
    set(expected "a host name in lower case${_vv_http_host_note}")
  elseif(kind STREQUAL "key")
    string(LENGTH "${value}" length)
    if(length EQUAL 152 AND value MATCHES "^[A-Za-z0-9+/]+=*$")
      set(ok TRUE)
    endif()
    set(expected "the Base64 text (152 characters) of a minisign public key file")
  elseif(kind STREQUAL "digits")
    string(LENGTH "${value}" length)
    if(value MATCHES "^[0-9]+$" AND length GREATER_EQUAL 17 AND length LESS_EQUAL 20)
      set(ok TRUE)
    endif()
    set(expected "a Discord application id (17 to 20 digits)")
  endif()
  if(NOT ok)
    message(FATAL_ERROR "Setting ${key}: \"${value}\" is not ${expected}")
  endif()
endfunction()

if(ALLOW_HTTP)
  set(_vv_http_note " or http://127.0.0.1:PORT")
  set(_vv_http_host_note " or 127.0.0.1[:PORT]")
endif()

set(_vv_overrides "{}")
if(SETTINGS_FILE)
  if(NOT EXISTS "${SETTINGS_FILE}")
    message(FATAL_ERROR "Settings file ${SETTINGS_FILE} does not exist")
  endif()
  file(READ "${SETTINGS_FILE}" _vv_overrides)
  string(JSON _vv_type ERROR_VARIABLE _vv_error TYPE "${_vv_overrides}")
  if(_vv_error)
    message(FATAL_ERROR "Settings file ${SETTINGS_FILE} is not a JSON object: ${_vv_error}")
  elseif(NOT _vv_type STREQUAL "OBJECT")
    message(FATAL_ERROR "Settings file ${SETTINGS_FILE} is not a JSON object")
  endif()
  # Every key must be one of the table's: a misspelt key would silently keep the default.
  string(JSON _vv_count LENGTH "${_vv_overrides}")
  if(_vv_count GREATER 0)
    math(EXPR _vv_last "${_vv_count} - 1")
    foreach(index RANGE ${_vv_last})
      string(JSON _vv_key MEMBER "${_vv_overrides}" ${index})
      set(_vv_known FALSE)
      foreach(row IN LISTS _vv_settings_table)
        string(REPLACE "|" ";" fields "${row}")
        list(GET fields 0 key)
        if(key STREQUAL _vv_key)
          set(_vv_known TRUE)
        endif()
      endforeach()
      if(NOT _vv_known)
        message(FATAL_ERROR "Settings file ${SETTINGS_FILE}: unknown key \"${_vv_key}\"")
      endif()
    endforeach()
  endif()
endif()

set(_vv_lines "// Generated from the settings' defaults and the settings file. Do not edit.\n")
foreach(row IN LISTS _vv_settings_table)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 key)
  list(GET fields 1 member)
  list(GET fields 2 kind)
  list(GET fields 3 value)
  string(JSON _vv_type ERROR_VARIABLE _vv_missing TYPE "${_vv_overrides}" "${key}")
  if(NOT _vv_missing)
    if(NOT _vv_type STREQUAL "STRING")
      message(FATAL_ERROR "Setting ${key}: the value must be a JSON string")
    endif()
    string(JSON value GET "${_vv_overrides}" "${key}")
  endif()
  _vv_check_setting("${key}" "${kind}" "${value}")
  string(APPEND _vv_lines "    .${member} = \"${value}\",\n")
endforeach()
if(ALLOW_HTTP)
  string(APPEND _vv_lines "    .allow_http_loopback = true,\n")
else()
  string(APPEND _vv_lines "    .allow_http_loopback = false,\n")
endif()

if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _vv_previous)
endif()
if(NOT _vv_previous STREQUAL _vv_lines)
  file(WRITE "${OUTPUT}" "${_vv_lines}")
endif()
