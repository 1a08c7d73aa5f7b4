# The program's folders, in the order of its layers: a folder uses only the
# folders before it (and the platform and the file formats, formats/, below
# them all), except the one circle of quiz, results and textentry (see
# quiz/state.h).  The build, the fuzz targets, the web build and
# tools/lint.sh all take the list from here.
set(TALO_PROGRAM_DIRS kit content reading quiz results textentry browser app)
set(TALO_CIRCLE_DIRS quiz results textentry)
# Every layer from the bottom up: the file formats, the platform, the
# program's folders, and the tools on top, which may use any of them.
# cmake/check_layers.cmake checks every #include and USES list by it.
set(TALO_LAYER_DIRS formats platform ${TALO_PROGRAM_DIRS} tools)
