# The order of the layers (cmake/program_folders.cmake), checked by
# construction: the tree's own includes and USES lists, and plants that
# must fail the check.  The link check's side: a lower layer that writes a
# higher layer's state fails to link (a target built only by its test).

add_test(NAME layers_includes_and_uses
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)

# A small tree that keeps the order (the circle of quiz and results
# included) passes; each plant in a copy of it fails, naming what it did.
set(layers_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/layers)
add_test(NAME layers_fixture_passes
         COMMAND ${CMAKE_COMMAND} -DROOT=${layers_fixture} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
# name | file | lines planted | what the check must say
set(layers_plants
  "include_up|kit/draw.cpp|#include \"app/main.h\"|kit/draw.cpp:4: includes app/ from kit/"
  "include_platform_to_tools|platform/runner.cpp|  #  include \"tools/textconv/textconv.h\"|platform/runner.cpp:1: includes tools/ from platform/"
  "include_texts_up|formats/record.h|#include \"texts/kit.h\"|formats/record.h:3: includes kit/ from formats/"
  "uses_up|kit/CMakeLists.txt|talo_program_library(kit2 more.cpp|  USES talo_platform|  talo_quiz)|kit/CMakeLists.txt:5: USES talo_quiz, the library of quiz/ from kit/"
  "uses_out_of_circle|results/CMakeLists.txt|talo_layer_check(circle talo_quiz talo_results USES talo_app)|results/CMakeLists.txt:5: USES talo_app, the library of app/ from results/")
foreach(plant ${layers_plants})
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(GET parts -1 want)
  list(SUBLIST parts 2 -1 lines)
  list(LENGTH lines count)
  math(EXPR count "${count} - 1")
  list(SUBLIST lines 0 ${count} lines)
  string(REPLACE ";" "|" lines "${lines}")
  add_test(NAME layers_plant_${name}
           COMMAND ${CMAKE_COMMAND} -DFIXTURE=${layers_fixture} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layers_plant_${name}
                   -DFILE=${file} "-DTEXT=${lines}" -P ${CMAKE_SOURCE_DIR}/cmake/plant_layers.cmake)
  string(REPLACE "." "\\." want "${want}")
  set_tests_properties(layers_plant_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${want}")
endforeach()

# The link check's side: an object of the kit's layer that writes the
# quiz's state, linked by a layer check as the kit's objects are.  Neither
# is built with the program; the test builds the check, which must fail
# for want of the quiz's state.
add_library(talo_planted_kit STATIC EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/fixtures/layers_state/plant.cpp)
target_link_libraries(talo_planted_kit PUBLIC talo_kit)
talo_layer_check(planted_state talo_planted_kit USES talo_kit)
set_target_properties(talo_layer_check_planted_state PROPERTIES EXCLUDE_FROM_ALL ON)
add_test(NAME layers_plant_state_write
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target talo_layer_check_planted_state)
set_tests_properties(layers_plant_state_write PROPERTIES
  PASS_REGULAR_EXPRESSION "undefined reference to `talo::quiz_state'")
