# Fails when an object of the static library LIBRARY needs a symbol of the window toolkit or of
# the desktop libraries beside it (GTK, GDK, GLib and GIO, WebKit, AppIndicator, libsecret): the
# back end's core reaches the desktop through its own interfaces only.
# Usage: cmake -DNM=nm -DLIBRARY=libvoviverevu_core.a -P no_toolkit_symbols.cmake
execute_process(COMMAND ${NM} --print-file-name --undefined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${LIBRARY}: ${errors}")
endif()
# "library.a[object.o]: symbol U", one line per symbol; C symbols carry their library's prefix.
string(REGEX MATCHALL "[^\n]*: (gtk|gdk|g|webkit|app_indicator|secret)_[A-Za-z0-9_]* U" found "${listing}")
if(found)
  list(LENGTH found count)
  string(REPLACE ";" "\n" lines "${found}")
  message(FATAL_ERROR "${count} toolkit symbols are needed by ${LIBRARY}:\n${lines}")
endif()
message(STATUS "${LIBRARY} needs no toolkit symbol")
