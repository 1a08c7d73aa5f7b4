// Links between the parts of the platform core; not for the program.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace pf {

// The console to its start state, the program's font included.
void reset_console();

// A trace line for a command-interpreter call.
void trace_run(const char* line);

// The keys of the click targets that hold the cell for event; none when
// none does.
std::vector<int> keys_at(Pointer event, int col, int row);

// The screen's click targets are dropped (a key was taken, a run starts).
void drop_click_targets();

// The errno of the file layer's last failed call (0: none yet).
int last_file_error();

}  // namespace pf
