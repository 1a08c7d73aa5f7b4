# The sources of the file formats and of the platform core, for every build
# that compiles them: the native build (formats/ and platform/CMakeLists.txt),
# the fuzz targets and the web build.  Paths are absolute.
#
#   TALO_FORMATS_SOURCES    the file formats: the code page, the record and
#                           the register's CSV, readable text
#   TALO_PLATFORM_SERVICES  the console, the clock and the speaker, the
#                           files, the command interpreter, the key scripts
#   TALO_PLATFORM_TRACE     the trace lines of a run
#   TALO_PLATFORM_PICTURES  the PNG pictures of the screen and the loader of
#                           the modules (the PNG encoder is one); the web
#                           build draws the screen itself and has neither
get_filename_component(talo_formats_dir ${CMAKE_CURRENT_LIST_DIR}/../formats ABSOLUTE)
set(TALO_FORMATS_SOURCES)
foreach(source bidi.cpp codepage.cpp letter_forms.cpp readable.cpp register_csv.cpp)
  list(APPEND TALO_FORMATS_SOURCES ${talo_formats_dir}/${source})
endforeach()
get_filename_component(talo_platform_dir ${CMAKE_CURRENT_LIST_DIR}/../platform ABSOLUTE)
set(TALO_PLATFORM_SERVICES)
foreach(source console.cpp runtime.cpp files.cpp command.cpp keyscript.cpp class_events.cpp)
  list(APPEND TALO_PLATFORM_SERVICES ${talo_platform_dir}/${source})
endforeach()
set(TALO_PLATFORM_TRACE ${talo_platform_dir}/trace.cpp)
set(TALO_PLATFORM_PICTURES ${talo_platform_dir}/png.cpp ${talo_platform_dir}/modules.cpp)
