# cmake -DROOT=DIR -P check_layers.cmake
#
# Checks that the folders of the tree at ROOT keep the order of their
# layers, TALO_LAYER_DIRS of ROOT/cmake/program_folders.cmake: every
# #include "FOLDER/..." in a folder's sources names its own folder or one
# below it, and so does every library talo_FOLDER in a USES list of its
# CMakeLists.txt files; the folders of TALO_CIRCLE_DIRS may also use each
# other.  A generated text header texts/NAME.h belongs to the folder NAME,
# texts/subjects.h (the subject names) to reading/.  Prints each fault as
# FILE:LINE and fails when there is one.
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=DIR -P check_layers.cmake")
endif()
include(${ROOT}/cmake/program_folders.cmake)

set(rank 0)
foreach(dir ${TALO_LAYER_DIRS})
  set(rank_${dir} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

# Whether folder `from` may use folder `to`: result in ${out}.
function(may_use from to out)
  set(ok FALSE)
  if(rank_${to} LESS_EQUAL rank_${from})
    set(ok TRUE)
  else()
    list(FIND TALO_CIRCLE_DIRS ${from} from_in)
    list(FIND TALO_CIRCLE_DIRS ${to} to_in)
    if(from_in GREATER -1 AND to_in GREATER -1)
      set(ok TRUE)
    endif()
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# A fault when folder `from` may not use folder `to`: where it stands and
# what it is.
set(faults 0)
function(check_use from to where what)
  may_use(${from} ${to} ok)
  if(NOT ok)
    message("${where}: ${what} ${to}/ from ${from}/, which is below it")
    math(EXPR n "${faults} + 1")
    set(faults ${n} PARENT_SCOPE)
  endif()
endfunction()

foreach(dir ${TALO_LAYER_DIRS})
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${ROOT}
       ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.hpp ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.cc)
  foreach(source ${sources})
    file(STRINGS ${ROOT}/${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/([^\"]*)\"")
        continue()
      endif()
      set(to ${CMAKE_MATCH_1})
      set(rest ${CMAKE_MATCH_2})
      if(to STREQUAL "texts")
        if(rest STREQUAL "subjects.h")
          set(to reading)
        else()
          string(REGEX REPLACE "\\.h$" "" to "${rest}")
        endif()
      endif()
      if(NOT DEFINED rank_${to})
        continue()
      endif()
      check_use(${dir} ${to} "${source}:${number}" "includes")
    endforeach()
  endforeach()

  file(GLOB_RECURSE lists LIST_DIRECTORIES false RELATIVE ${ROOT} ${ROOT}/${dir}/CMakeLists.txt)
  foreach(list_file ${lists})
    file(STRINGS ${ROOT}/${list_file} lines)
    set(number 0)
    set(in_uses FALSE)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "#.*$" "" line "${line}")
      # The words of the line; a USES list runs to the closing bracket or
      # the next keyword (a word in capitals).
      string(REPLACE "(" " ( " line "${line}")
      string(REPLACE ")" " ) " line "${line}")
      separate_arguments(words UNIX_COMMAND "${line}")
      foreach(word IN LISTS words)
        if(word STREQUAL "USES")
          set(in_uses TRUE)
        elseif(word STREQUAL ")" OR word MATCHES "^[A-Z_]+$")
          set(in_uses FALSE)
        elseif(in_uses AND word MATCHES "^talo_(.+)$")
          set(to ${CMAKE_MATCH_1})
          if(DEFINED rank_${to})
            check_use(${dir} ${to} "${list_file}:${number}" "USES talo_${to}, the library of")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} use(s) against the order of the layers (${TALO_LAYER_DIRS})")
endif()
message(STATUS "layers: every include and USES list follows ${TALO_LAYER_DIRS}")
