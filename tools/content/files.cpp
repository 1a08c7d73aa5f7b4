/*
 * Reads and writes whole files through POSIX descriptors and turns a failed step into a message
 * that names the path. The reader checks the file it has opened, then collects it in a loop under
 * the size limit. The writer settles the target's mode first, fills and syncs a temporary file,
 * and renames it over the target last, so a failure before the rename leaves the target as it was.
 */
#include "tools/content/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velor {
namespace {

// Reads errno when called, so nothing that can change errno may run between the failure and this
// call.
std::string why(const std::string& path, const char* doing) { return path + ": " + doing + ": " + std::strerror(errno); }

// What a path that is no regular file is, for a message.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

// Loops because write may take only part of the bytes. An empty string succeeds without a call.
bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A count of 0 is a failure too, since looping on it might never end.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool read_file(const std::string& path, std::string* bytes, std::string* error) {
  std::string ignored;
  std::string& err = error ? *error : ignored;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    err = why(path, "cannot read");
    return false;
  }
  struct stat st {};
  bool ok = false;
  // Asks about the open descriptor, not the path, so the checks hold for the very file that is
  // read.
  if (::fstat(fd, &st) != 0) {
    err = why(path, "cannot read");
  } else if (!S_ISREG(st.st_mode)) {
    err = path + ": is " + kind_of(st.st_mode) + ", not a file";
  } else if (st.st_size > read_bytes_most) {
    err = path + ": is larger than " + std::to_string(read_bytes_most >> 20) +
          " MB, too large for a content file or source";
  } else {
    bytes->clear();
    char buf[1 << 16];
    ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = why(path, "cannot read");
        ok = false;
        break;
      }
      if (n == 0) break;
      bytes->append(buf, static_cast<std::size_t>(n));
      // st_size was only a snapshot, so the limit is checked again while reading. On this failure
      // *bytes keeps what was read so far.
      if (static_cast<long long>(bytes->size()) > read_bytes_most) {
        err = path + ": grew past " + std::to_string(read_bytes_most >> 20) + " MB while it was read";
        ok = false;
        break;
      }
    }
  }
  ::close(fd);
  return ok;
}

bool write_file(const std::string& path, const std::string& bytes, std::string* error) {
  struct stat st {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      *error = path + ": is " + kind_of(st.st_mode) + ", not a file to write";
      return false;
    }
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    *error = why(path, "cannot write");
    return false;
  } else {
    // The umask can only be read by setting it, so it is put back at once. With 022 a new file
    // gets 0644, where mkstemp alone would leave it to its owner.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::size_t slash = path.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".velor-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = why(path, "cannot write");
    return false;
  }
  bool written = write_all(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // Saved before close, which may set errno itself, so that the first failure is the one reported.
  int saved = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    saved = errno;
  }
  if (!written) {
    errno = saved;
    *error = why(path, "cannot write");
    ::unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    *error = why(path, "cannot write");
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool flush_stdout(std::string* error) {
  // ferror also catches an earlier write that failed when nothing is left to flush.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    *error = std::string("cannot write the output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace velor
