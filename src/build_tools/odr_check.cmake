# The target odr_check: two different types of one name break the one-definition rule, which no
# single file shows. The program's own objects are compiled with their link-time representation
# beside the machine code (fat objects: every other link of the build uses the machine code, as
# before), and odr_check links them once more with link-time optimisation, where the linker
# compares the types of every object (-Werror=odr). The link is a relocatable one (-r): it stops
# after reading and merging the objects, so it makes no second copy of the program's code.
set(vv_program_targets voviverevu voviverevu_linux voviverevu_core voviverevu_shell voviverevu_page tarnwick)
foreach(target ${vv_program_targets})
  target_compile_options(${target} PRIVATE -flto -ffat-lto-objects)
endforeach()

set(vv_odr_dir ${PROJECT_BINARY_DIR}/odr_check)
add_custom_command(
  OUTPUT ${vv_odr_dir}/checked.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${vv_odr_dir}
  # The program's link line: its entry point and page, then the libraries as it takes them.
  COMMAND ${CMAKE_CXX_COMPILER} -r -nostdlib -flto=auto -Werror=odr -Werror=lto-type-mismatch
          -o ${vv_odr_dir}/program.o
          $<TARGET_OBJECTS:voviverevu> $<TARGET_OBJECTS:voviverevu_page>
          $<TARGET_FILE:voviverevu_linux> $<TARGET_FILE:voviverevu_core> $<TARGET_FILE:voviverevu_shell>
          $<TARGET_FILE:tarnwick>
  COMMAND ${CMAKE_COMMAND} -E rm -f ${vv_odr_dir}/program.o
  COMMAND ${CMAKE_COMMAND} -E touch ${vv_odr_dir}/checked.stamp
  DEPENDS voviverevu voviverevu_page voviverevu_linux voviverevu_core voviverevu_shell tarnwick
  COMMAND_EXPAND_LISTS
  COMMENT "Checking the program's objects for types defined twice differently")
add_custom_target(odr_check DEPENDS ${vv_odr_dir}/checked.stamp)
