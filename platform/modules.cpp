/*
 * Loads a shared object the first time one of its symbols is wanted and looks the symbol up in it.
 * Handles stay in a map for the rest of the run, so later requests for the same file skip the
 * search. A failure is reported through the error string, which is left alone on success.
 */
#include "platform/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <map>

namespace pf {
namespace {

// The folder of the running program's file.
std::string program_folder() {
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so the string is built from the length n.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

void* open_module(const char* file_name, std::string& error) {
  static std::map<std::string, void*> opened;
  if (auto it = opened.find(file_name); it != opened.end()) return it->second;
  const std::string here = program_folder();
  std::string paths[2] = {here + "/" TALO_MODULE_DIR "/" + file_name, ""};
  // A program in the build tree finds the modules in the build's output.
  const std::string build = TALO_BUILD_DIR;
  // The added slash keeps a sibling folder such as build2 from passing as part of build.
  if (here == build || here.compare(0, build.size() + 1, build + "/") == 0)
    paths[1] = std::string(TALO_BUILD_MODULE_DIR "/") + file_name;
  std::string why;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      opened[file_name] = handle;
      return handle;
    }
    // The first path's reason is the one reported.
    if (why.empty()) why = ::dlerror();
  }
  error = std::string("cannot load ") + file_name + " (" + why + ")";
  return nullptr;
}

}  // namespace

void* module_symbol(const char* file_name, const char* symbol, std::string& error) {
  void* handle = open_module(file_name, error);
  if (!handle) return nullptr;
  void* address = ::dlsym(handle, symbol);
  if (!address) error = std::string(file_name) + " has no " + symbol;
  return address;
}

}  // namespace pf
