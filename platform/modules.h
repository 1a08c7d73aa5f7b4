// Parts of the program kept in shared objects of their own, loaded only
// when a run uses them: the window and terminal backends and the PNG
// writer.  A run that needs none of them (headless, --help, the tools)
// loads none of their libraries.
//
// A module is looked for in the module folder beside the running program's
// own file (its name and that folder come from the build), and, for a
// program that is still in its build tree (the tests), in the build's
// output folder.
#pragma once

#include <string>

namespace pf {

// The address of symbol in module file_name, loading the module on first
// use; nullptr with error set to a sentence for the user when the module or
// the symbol cannot be had.
void* module_symbol(const char* file_name, const char* symbol, std::string& error);

}  // namespace pf
