// DOS file streams on host files.  Names are resolved by resolve_dos_name;
// every stream reads and writes at its own position with pread/pwrite, so
// that a write can be undone exactly when it fails half way.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/layout.h"
#include "platform/platform.h"
#include "platform/runtime.h"

namespace pf {

namespace {

int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

FileHooks real_file_hooks() {
  return FileHooks{real_open, ::pread, ::pwrite, ::ftruncate, ::fsync, ::close, ::mkdir, ::rename};
}

FileHooks file_hooks = real_file_hooks();

struct File {
  int fd = -1;
  bool can_read = false;
  bool can_write = false;
  bool written = false;  // data was written: fsync at close
  off_t pos = 0;
};

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

bool same_case_blind(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

// The names in a folder, kept from one look-up to the next: the program
// opens the same few files again and again.  A listing is used while the
// folder's change time is what it was when it was read, and only once that
// time lies a second or more in the past when it was read (a folder changed
// within the file system's clock tick of the listing could change again
// without its time moving).  The program's own creations drop the listing
// of their folder at once.
struct Listing {
  struct timespec changed;
  dev_t dev;
  ino_t ino;
  std::vector<std::string> names;
};

std::unordered_map<std::string, Listing>& listings() {
  static std::unordered_map<std::string, Listing> cache;
  return cache;
}

constexpr time_t listing_settle_s = 1;

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The folder's names, from the cache when it still holds; nullptr when the
// folder cannot be read.
const std::vector<std::string>* folder_names(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return nullptr;
  auto& cache = listings();
  if (auto it = cache.find(dir); it != cache.end()) {
    const Listing& l = it->second;
    if (same_time(l.changed, st.st_ctim) && l.dev == st.st_dev && l.ino == st.st_ino) return &l.names;
    cache.erase(it);
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) return nullptr;
  Listing l{st.st_ctim, st.st_dev, st.st_ino, {}};
  while (const dirent* e = ::readdir(d)) l.names.emplace_back(e->d_name);
  ::closedir(d);
  static thread_local std::vector<std::string> uncached;
  if (std::time(nullptr) - st.st_ctim.tv_sec < listing_settle_s) {
    uncached = std::move(l.names);
    return &uncached;
  }
  return &cache.insert_or_assign(dir, std::move(l)).first->second.names;
}

// The folder of a host path, as folder_names() keys it.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The program made, removed or renamed an entry of this path's folder.
void folder_changed(const std::string& path) { listings().erase(folder_of(path)); }

// The entry of folder dir whose name equals name case-blind: the exact
// spelling when it exists, else the first such entry in byte order; the
// name as given when there is none.
std::string match_entry(const std::string& dir, const std::string& name) {
  const std::vector<std::string>* names = folder_names(dir);
  if (!names) return name;
  const std::string* best = nullptr;
  for (const std::string& e : *names) {
    if (!same_case_blind(e.c_str(), name.c_str())) continue;
    if (e == name) return name;
    if (!best || *best > e) best = &e;
  }
  return best ? *best : name;
}

off_t file_size(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

// Write all n bytes at offset, or as many as the system takes.
ssize_t write_all(int fd, const std::uint8_t* p, size_t n, off_t offset) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = file_hooks.pwrite(fd, p + done, n - done, offset + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

bool resolve_dos_name(const char* dos_name, std::string& host_path) {
  if (!dos_name || !dos_name[0]) return false;
  std::string rest = dos_name;
  std::string path;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(rest[0])) != 'C' || drive_c().empty()) return false;
    path = drive_c();
    rest.erase(0, 2);
    if (!rest.empty() && is_sep(rest[0])) rest.erase(0, 1);
  } else {
    if (is_sep(rest[0])) return false;  // the root of no particular drive, or a host path
    // The content file may be another one than the current folder's.
    if (!content_file_host().empty() && same_case_blind(rest.c_str(), content_file)) {
      host_path = content_file_host();
      return true;
    }
    path = ".";
  }
  if (!rest.empty() && is_sep(rest.back())) rest.pop_back();  // "C:\DOS\" names the folder

  std::size_t i = 0;
  while (!rest.empty() && i <= rest.size()) {
    std::size_t end = i;
    while (end < rest.size() && !is_sep(rest[end])) ++end;
    const std::string part = rest.substr(i, end - i);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    path += '/';
    path += match_entry(path.substr(0, path.size() - 1), part);
    i = end + 1;
  }
  host_path = path;
  return true;
}

File* file_open(const char* dos_name, Mode mode) {
  std::string path;
  if (!resolve_dos_name(dos_name, path)) return nullptr;
  int flags = O_CLOEXEC;
  bool can_read = true, can_write = true;
  switch (mode) {
    case Mode::read: flags |= O_RDONLY; can_write = false; break;
    case Mode::update: flags |= O_RDWR; break;
    case Mode::create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::write_binary: flags |= O_WRONLY | O_CREAT | O_TRUNC; can_read = false; break;
  }
  const int fd = file_hooks.open(path.c_str(), flags, 0666);
  if (flags & O_CREAT) folder_changed(path);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a folder is no file
    file_hooks.close(fd);
    return nullptr;
  }
  return new File{fd, can_read, can_write, false, 0};
}

int file_close(File* f) {
  if (!f) return -1;
  int status = 0;
  if (f->written && file_hooks.fsync(f->fd) != 0) status = -1;
  if (file_hooks.close(f->fd) != 0) status = -1;
  delete f;
  return status;
}

bool file_seek(File* f, std::int32_t offset) {
  if (!f || offset < 0) return false;
  f->pos = offset;
  return true;
}

bool file_seek_end(File* f) {
  if (!f) return false;
  const off_t size = file_size(f->fd);
  if (size < 0) return false;
  f->pos = size;
  return true;
}

std::int32_t file_tell(File* f) { return f ? static_cast<std::int32_t>(f->pos) : -1; }

int file_read(File* f, void* buf, int n) {
  if (!f || !f->can_read || n <= 0) return 0;
  auto* p = static_cast<std::uint8_t*>(buf);
  int done = 0;
  while (done < n) {
    const ssize_t r = file_hooks.pread(f->fd, p + done, static_cast<size_t>(n - done), f->pos + done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<int>(r);
  }
  f->pos += done;
  return done;
}

// All n bytes, or none: when the system takes fewer, the bytes that were
// overwritten are put back and a file that grew is cut back to its length,
// and the result is 0.  Only when even that fails does it return the short
// count of bytes that stayed written.
int file_write(File* f, const void* buf, int n) {
  if (!f || !f->can_write || n <= 0) return 0;
  const off_t old_size = file_size(f->fd);
  if (old_size < 0) return 0;
  const auto* p = static_cast<const std::uint8_t*>(buf);

  // The bytes this write will overwrite, kept to undo it.
  std::vector<std::uint8_t> before;
  if (f->pos < old_size) {
    const off_t overlap = std::min<off_t>(n, old_size - f->pos);
    before.resize(static_cast<size_t>(overlap));
    size_t got = 0;
    while (got < before.size()) {
      const ssize_t r = file_hooks.pread(f->fd, before.data() + got, before.size() - got,
                                         f->pos + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return 0;  // cannot keep the old bytes: do not touch them
      got += static_cast<size_t>(r);
    }
  }

  const ssize_t done = write_all(f->fd, p, static_cast<size_t>(n), f->pos);
  if (done == n) {
    f->pos += n;
    f->written = true;
    return n;
  }

  // Undo: the old bytes back, the old length back.
  bool undone = true;
  if (done > 0) {
    const size_t restore = std::min(before.size(), static_cast<size_t>(done));
    undone = write_all(f->fd, before.data(), restore, f->pos) == static_cast<ssize_t>(restore);
  }
  if (f->pos + done > old_size && file_hooks.ftruncate(f->fd, old_size) != 0) undone = false;
  f->written = true;  // the file was touched either way: make it durable at close
  if (undone || done <= 0) return 0;
  f->pos += done;
  return static_cast<int>(done);
}

bool make_folder(const char* dos_name) {
  std::string path;
  if (!resolve_dos_name(dos_name, path)) return false;
  const bool made = file_hooks.mkdir(path.c_str(), 0777) == 0;
  folder_changed(path);
  return made;
}

bool file_write_whole(const char* dos_name, const void* data, int n) {
  std::string path;
  if (!resolve_dos_name(dos_name, path) || n < 0) return false;
  // Not a name a DOS program could open: it has two dots.
  const std::string part = path + ".part";
  const int fd = file_hooks.open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  folder_changed(part);
  if (fd < 0) return false;
  bool ok = write_all(fd, static_cast<const std::uint8_t*>(data), static_cast<size_t>(n), 0) == n;
  ok = file_hooks.fsync(fd) == 0 && ok;
  ok = file_hooks.close(fd) == 0 && ok;
  ok = ok && file_hooks.rename(part.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(part.c_str());
    return false;
  }
  // The rename itself made durable.
  const int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

namespace {

// Whether folder dir takes a new file: one of its own made and removed.
bool takes_a_file(const std::string& dir) {
  const std::string probe = dir + "/.talo-write-check-" + std::to_string(::getpid());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST;  // a probe left by a killed run still says yes
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace

std::string unwritable_drive_c_folder(const std::string& host_dir) {
  std::string dir = host_dir;
  for (const char* part : {"", "DOS", "TALO.TMP"}) {
    if (part[0]) {
      const std::string next = dir + "/" + match_entry(dir, part);
      struct stat st {};
      if (::stat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) break;  // the program makes it
      dir = next;
    }
    if (!takes_a_file(dir)) return dir;
  }
  return {};
}

}  // namespace pf
