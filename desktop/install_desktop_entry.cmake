# Install step: writes the desktop entry for the program under CMAKE_INSTALL_PREFIX and installs
# it into <datadir>/applications. Set by desktop/install.cmake: VOVIVEREVU_IDENTIFIER,
# VOVIVEREVU_ENTRY_TEMPLATE, VOVIVEREVU_ENTRY_DIR, VOVIVEREVU_BINDIR, VOVIVEREVU_DATADIR,
# VOVIVEREVU_PROGRAM_NAME.

# A folder of the install rules, as an absolute path under the prefix.
function(installed_dir dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

installed_dir("${VOVIVEREVU_BINDIR}" bindir)
installed_dir("${VOVIVEREVU_DATADIR}" datadir)
set(program "${bindir}/${VOVIVEREVU_PROGRAM_NAME}")
if(program MATCHES "[\n\r]")
  message(FATAL_ERROR "the program's path cannot be named in a desktop entry: ${program}")
endif()

# Exec: the path as one quoted argument ("`$\ escaped inside the quotes, % doubled), then the
# value's own escaping of backslashes.
set(argument "${program}")
string(REPLACE "%" "%%" argument "${argument}")
string(REPLACE "\\" "\\\\" argument "${argument}")
string(REPLACE "\"" "\\\"" argument "${argument}")
string(REPLACE "`" "\\`" argument "${argument}")
string(REPLACE "$" "\\$" argument "${argument}")
string(REPLACE "\\" "\\\\" argument "${argument}")
set(VOVIVEREVU_EXEC "\"${argument}\"")

# One folder per prefix, so that installs into several prefixes at once keep their own entry.
string(MD5 prefix_key "${CMAKE_INSTALL_PREFIX}")
set(entry "${VOVIVEREVU_ENTRY_DIR}/${prefix_key}/${VOVIVEREVU_IDENTIFIER}.desktop")
configure_file("${VOVIVEREVU_ENTRY_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${entry}")
