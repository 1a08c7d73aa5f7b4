// The system calls under the file streams, gathered in one table so that a
// test can make any of them fail (a full disk, a write cut short, an fsync
// error) and check what the streams do then.  file_hooks starts with the
// real calls; restore it with file_hooks = real_file_hooks().
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>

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

// A descriptor closed at the end of its scope.
struct Fd {
  int fd = -1;
  explicit Fd(int d = -1) : fd(d) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

inline bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The real open, mkdir and rename take host paths; under the folder of
// drive C: they go one component at a time from that folder's descriptor
// and follow no link (the drive folder itself may be one).

// A host file replaced whole (the font program, the settings file): the
// bytes go to a new temporary of a unique name beside it (NAME.XXXXXX),
// are flushed to the disk, given the old file's mode (and owner, for
// root) and only then renamed over path.  False when any step fails; the
// temporary is removed then and the old file stays as it was.
bool replace_whole(const std::string& path, const void* data, std::size_t n);

// An exclusive lock on the whole file open at fd, for one writer at a
// time (fcntl locks of the open file description, which network folders
// have too), waiting for it as long as another holds it.  True also where
// the file system has no locks at all (the file is written unlocked then).
bool lock_whole_file(int fd);

// A new file of a unique name path.XXXXXX, made with O_EXCL so that no
// link or file of anyone else's is ever opened as it; its descriptor (the
// name in temp), or -1.
int open_temporary(const std::string& path, std::string& temp);

// The whole text of a small input file (the settings file, a key script)
// into text; empty when it was read, else why not.  A FIFO or a device is
// refused unless pipes_too (a key script may come from a pipe), and a file
// longer than max_bytes is refused without reading it all.
std::string read_small_file(const std::string& path, std::size_t max_bytes, bool pipes_too, std::string& text);

}  // namespace pf
