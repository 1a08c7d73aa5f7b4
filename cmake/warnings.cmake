# The compiler warnings of the project's C++, for every build of it (the
# program, the platform, the tools, the tests, the fuzz targets and the web
# build): TALO_WARNINGS.
#
# -Wconversion is narrowing as gcc means it for C++ (an integer or floating
# value that may not fit where it goes); clang's also counts every change of
# signedness, which -Wno-sign-conversion leaves out so that both compilers,
# and clang-tidy on a gcc build's commands, check the same.
set(TALO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wno-missing-field-initializers)
