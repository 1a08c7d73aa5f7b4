# The program's libraries: one static library talo_DIR for each folder of
# TALO_PROGRAM_DIRS, defined by the folder's own CMakeLists.txt through
# talo_program_library(), each linked to the layers below it.
#
# Two checks keep the order of the layers:
# - talo_layer_check() links every object of a layer (and of the platform
#   and the formats, from the top CMakeLists.txt) with the layers below it
#   alone, so that a call into a higher layer, or a read or write of its
#   state (each folder's state is defined in the folder's own .cpp, its
#   header declares it extern), is an undefined reference that fails the
#   build;
# - cmake/check_layers.cmake, a test, checks that every #include and every
#   USES list points down the order of cmake/program_folders.cmake.
# The link line of an executable is no check: an upward call links
# whenever the object that defines it is already in, and TALO.EXE
# (talo_bin) takes the whole platform before the program's libraries, so
# that the platform could call up into them and still link.
include(${CMAKE_CURRENT_LIST_DIR}/program_folders.cmake)

# The texts of every folder (DIR/texts.txt) turned into display bytes at
# build time: texts/DIR.h.
set(program_texts)
foreach(dir ${TALO_PROGRAM_DIRS})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/texts.txt)
    set(out ${TALO_GEN}/texts/${dir}.h)
    add_custom_command(
      OUTPUT ${out}
      COMMAND talo-texts ${CMAKE_SOURCE_DIR}/${dir}/texts.txt -o ${out}
      DEPENDS talo-texts ${CMAKE_SOURCE_DIR}/${dir}/texts.txt
      COMMENT "Converting the texts of ${dir}/")
    list(APPEND program_texts ${out})
  endif()
endforeach()
add_custom_target(talo_texts DEPENDS ${program_texts})
# The subject names (texts/subjects.h) come from the content sources,
# through the content compiler, which also builds VELOR.TXT.
if(TARGET velor_txt)
  add_dependencies(talo_texts velor_txt)
endif()

# talo_program_library(DIR SOURCES... USES LIBS... [IN_CIRCLE]): the
# library talo_DIR of the folder's sources, using the libraries LIBS, and its
# layer check.  The members of the circle (IN_CIRCLE) are checked together
# by talo_layer_check(circle ...) instead.  The sources are also collected
# in the global property TALO_PROGRAM_SOURCES, for builds that compile the
# program with flags of their own (the fuzz targets).
function(talo_program_library dir)
  cmake_parse_arguments(PARSE_ARGV 1 arg "IN_CIRCLE" "" "USES")
  set(sources)
  foreach(source ${arg_UNPARSED_ARGUMENTS})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${dir}/${source})
  endforeach()
  add_library(talo_${dir} STATIC ${sources})
  add_dependencies(talo_${dir} talo_texts)
  target_include_directories(talo_${dir} PUBLIC ${CMAKE_SOURCE_DIR} ${TALO_GEN})
  target_link_libraries(talo_${dir} PUBLIC ${arg_USES})
  set_property(GLOBAL APPEND PROPERTY TALO_PROGRAM_SOURCES ${sources})
  if(NOT arg_IN_CIRCLE)
    talo_layer_check(${dir} talo_${dir} USES ${arg_USES})
  endif()
endfunction()

# talo_layer_check(NAME LIBS... USES LIBS...): an empty program that links
# every object of LIBS with the libraries of USES (and what they use) and
# nothing else, so that a call from LIBS into a library not among them, one
# that points up or sideways, is an undefined reference.  Built with the
# program, so such a call fails the build.
function(talo_layer_check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES")
  set(whole)
  foreach(lib ${arg_UNPARSED_ARGUMENTS})
    list(APPEND whole $<TARGET_FILE:${lib}>)
  endforeach()
  add_executable(talo_layer_check_${name} ${CMAKE_SOURCE_DIR}/cmake/layer_check.cpp)
  add_dependencies(talo_layer_check_${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(talo_layer_check_${name} PRIVATE
    -Wl,--whole-archive ${whole} -Wl,--no-whole-archive ${arg_USES})
endfunction()
