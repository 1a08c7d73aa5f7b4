// The system calls under the file streams, gathered in one table so that a
// test can make any of them fail (a full disk, a write cut short, an fsync
// error) and check what the streams do then.  file_hooks starts with the
// real calls; restore it with file_hooks = real_file_hooks().
#pragma once

#include <sys/types.h>

namespace pf {

struct FileHooks {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*pread)(int fd, void* buf, size_t n, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t offset);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rename)(const char* from, const char* to);
};

FileHooks real_file_hooks();
extern FileHooks file_hooks;

}  // namespace pf
