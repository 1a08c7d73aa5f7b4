// Links between the parts of the platform core; not for the program.
#pragma once

#include <cstdint>

namespace pf {

// The console to its start state, the program's font included.
void reset_console();

// A trace line for a command-interpreter call.
void trace_run(const char* line);

// The errno of the file layer's last failed call (0: none yet).
int last_file_error();

}  // namespace pf
