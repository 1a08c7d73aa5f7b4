// DOS file streams on host files.  Names are resolved by resolve_dos_name;
// every stream reads and writes at its own position with pread/pwrite, so
// that a write can be undone exactly when it fails half way.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/layout.h"
#include "formats/program_files.h"
#include "formats/record.h"
#include "platform/class_events.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/runtime.h"

namespace pf {

namespace {

// ---- Host paths under drive C: ----------------------------------------------
//
// A host path under the folder of drive C: is opened one component at a
// time from that folder's descriptor, every component with O_NOFOLLOW: a
// link inside the drive folder (a DOS folder, a results file or a font
// program that points elsewhere) is never followed, so nothing outside
// the folder is read or written through it.  The drive folder itself may
// be a link (a teacher's network folder).  Other paths (the current
// folder's files, the settings file) are opened as they are given.

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// The folder that holds path's last component, opened without following a
// link below the drive folder, and that last component; -1 (errno set)
// when a folder on the way is missing, a link or no folder.
int open_parent(const std::string& path, std::string& last, bool& beneath) {
  const std::size_t slash = path.rfind('/');
  last = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string& drive = drive_c();
  beneath = !drive.empty() && path.size() > drive.size() && path.compare(0, drive.size(), drive) == 0 &&
            path[drive.size()] == '/';
  if (!beneath) return ::open(parent.c_str(), folder_flags);
  int dir = ::open(drive.c_str(), folder_flags);
  // The folders between the drive folder and the last component.
  for (std::size_t at = drive.size() + 1; dir >= 0 && at < slash;) {
    const std::size_t end = std::min(path.find('/', at), slash);
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    const int next = ::openat(dir, part.c_str(), folder_flags | O_NOFOLLOW);
    const int saved = errno;
    ::close(dir);
    errno = saved;
    dir = next;
  }
  return dir;
}

int real_open(const char* path, int flags, mode_t mode) {
  std::string last;
  bool beneath = false;
  const Fd dir(open_parent(path, last, beneath));
  if (dir.fd < 0) return -1;
  return ::openat(dir.fd, last.c_str(), flags | O_NOCTTY | (beneath ? O_NOFOLLOW : 0), mode);
}

int real_mkdir(const char* path, mode_t mode) {
  std::string last;
  bool beneath = false;
  const Fd dir(open_parent(path, last, beneath));
  if (dir.fd < 0) return -1;
  return ::mkdirat(dir.fd, last.c_str(), mode);
}

int real_rename(const char* from, const char* to) {
  std::string from_last, to_last;
  bool beneath = false;
  const Fd from_dir(open_parent(from, from_last, beneath));
  if (from_dir.fd < 0) return -1;
  const Fd to_dir(open_parent(to, to_last, beneath));
  if (to_dir.fd < 0) return -1;
  return ::renameat(from_dir.fd, from_last.c_str(), to_dir.fd, to_last.c_str());
}

// What path names now, without following its last component below the
// drive folder; false when it names nothing.
bool entry_status(const std::string& path, struct stat& st) {
  std::string last;
  bool beneath = false;
  const Fd dir(open_parent(path, last, beneath));
  return dir.fd >= 0 && ::fstatat(dir.fd, last.c_str(), &st, beneath ? AT_SYMLINK_NOFOLLOW : 0) == 0;
}

bool remove_entry(const std::string& path) {
  std::string last;
  bool beneath = false;
  const Fd dir(open_parent(path, last, beneath));
  return dir.fd >= 0 && ::unlinkat(dir.fd, last.c_str(), 0) == 0;
}

// The rename of an entry of path's folder made durable.
void sync_folder_of(const std::string& path) {
  std::string last;
  bool beneath = false;
  const Fd dir(open_parent(path, last, beneath));
  if (dir.fd >= 0) ::fsync(dir.fd);
}

}  // namespace

FileHooks real_file_hooks() {
  return FileHooks{real_open, ::pread, ::pwrite, ::ftruncate, ::fsync, ::close, real_mkdir, real_rename};
}

FileHooks file_hooks = real_file_hooks();

namespace {
int file_error = 0;
// Keeps errno as the reason of a failure the program may report.
void note_error() { file_error = errno; }
}  // namespace

int last_file_error() { return file_error; }

struct File {
  int fd = -1;  // -1: read from bytes
  bool can_read = false;
  bool can_write = false;
  bool written = false;  // data was written: fsync at close
  off_t pos = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // a kept copy of the file
  std::string path;                                        // the host path, for the class events
  // With a class events sink: the bytes that writes changed, [from, to).
  off_t changed_from = -1, changed_to = 0;
};

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

bool same_case_blind(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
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

// Files opened for reading, kept in memory from one opening to the next:
// the program reads its content file a card at a time, opening it again
// for every card.  A copy is used while the file's identity, size and
// modification and change times are what they were when it was read, and
// only once its change time lay a second or more in the past then (as
// for the folder listings: any later change moves that time).  Only with
// the real system calls in file_hooks, so that a test's faulty calls are
// always called.
struct KeptFile {
  struct stat st;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

constexpr off_t kept_file_max_bytes = 1 << 20;

std::unordered_map<std::string, KeptFile>& kept_files() {
  static std::unordered_map<std::string, KeptFile> cache;
  return cache;
}

bool real_reads() {
  return file_hooks.open == real_open && file_hooks.pread == static_cast<decltype(file_hooks.pread)>(::pread) &&
         file_hooks.close == static_cast<decltype(file_hooks.close)>(::close);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && same_time(a.st_mtim, b.st_mtim) &&
         same_time(a.st_ctim, b.st_ctim);
}

// The kept copy of the file at path, when it still holds.
std::shared_ptr<const std::vector<std::uint8_t>> kept_copy(const std::string& path) {
  auto& cache = kept_files();
  const auto it = cache.find(path);
  if (it == cache.end()) return nullptr;
  struct stat st {};
  if (entry_status(path, st) && same_file(st, it->second.st)) return it->second.bytes;
  cache.erase(it);
  return nullptr;
}

// Keep a copy of the file open at fd (st: its fstat) when it is settled
// and small; the copy, or nullptr.
std::shared_ptr<const std::vector<std::uint8_t>> keep_copy(const std::string& path, int fd, const struct stat& st) {
  if (st.st_size > kept_file_max_bytes || std::time(nullptr) - st.st_ctim.tv_sec < listing_settle_s) return nullptr;
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t r = ::pread(fd, bytes->data() + got, bytes->size() - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return nullptr;
    got += static_cast<std::size_t>(r);
  }
  struct stat after {};
  if (::fstat(fd, &after) != 0 || !same_file(st, after)) return nullptr;  // changed while it was read
  kept_files().insert_or_assign(path, KeptFile{st, bytes});
  return bytes;
}

// A write of n bytes at pos that changes the file (not the same bytes again).
bool changes_file(const std::vector<std::uint8_t>& before, const std::uint8_t* p, int n) {
  return before.size() < static_cast<size_t>(n) || std::memcmp(before.data(), p, before.size()) != 0;
}

// The results records that writes to f changed, told to the class events
// sink: each whole record as it now stands in the file.
void tell_changed_records(const File& f) {
  ClassEvents* sink = class_events();
  if (!sink || f.changed_from < 0) return;
  std::string register_path;
  if (!resolve_dos_name(results_file, register_path) || register_path != f.path) return;
  for (off_t at = f.changed_from - f.changed_from % record_bytes; at < f.changed_to; at += record_bytes) {
    std::uint8_t stored[record_bytes];
    if (::pread(f.fd, stored, record_bytes, at) != record_bytes) break;
    sink->record(static_cast<int>(at / record_bytes) + 1, stored);
  }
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

namespace {

// A file that was replaced between the open and the lock (a copy put back
// by a teacher): opened again, at most this often.
constexpr int reopen_tries = 100;

}  // namespace

// On the open file description, so that the lock is the stream's, not the
// process's (closing another descriptor of the file keeps it).  A system
// without them (the web build's) has the process's locks at most.
#ifdef F_OFD_SETLKW
constexpr int lock_command = F_OFD_SETLKW;
#else
constexpr int lock_command = F_SETLKW;
#endif
bool lock_whole_file(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far it grows
  for (;;) {
    if (::fcntl(fd, lock_command, &lock) == 0) return true;
    if (errno == EINTR) continue;
    // A file system without locks: written as before, unlocked.
    return errno == EINVAL || errno == ENOLCK || errno == ENOSYS || errno == EOPNOTSUPP;
  }
}

File* file_open(const char* dos_name, Mode mode) {
  std::string path;
  if (!resolve_dos_name(dos_name, path)) return nullptr;
  // O_NONBLOCK: a FIFO put in a file's place opens at once (and is then
  // refused) instead of waiting for a writer.  No O_TRUNC: a file is
  // emptied only once it is locked.
  int flags = O_CLOEXEC | O_NONBLOCK;
  bool can_read = true, can_write = true, empty_it = false;
  switch (mode) {
    case Mode::read:
      flags |= O_RDONLY;
      can_write = false;
      break;
    case Mode::update: flags |= O_RDWR; break;
    case Mode::create:
      flags |= O_RDWR | O_CREAT;
      empty_it = true;
      break;
    case Mode::write_binary:
      flags |= O_WRONLY | O_CREAT;
      can_read = false;
      empty_it = true;
      break;
  }
  const bool from_memory = mode == Mode::read && real_reads();
  if (from_memory) {
    if (auto bytes = kept_copy(path)) return new File{-1, true, false, false, 0, std::move(bytes)};
  } else {
    kept_files().erase(path);
  }
  for (int attempt = 0; attempt < reopen_tries; ++attempt) {
    const int fd = file_hooks.open(path.c_str(), flags, 0666);
    if (flags & O_CREAT) folder_changed(path);
    if (fd < 0) {
      note_error();
      return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a folder, a FIFO or a device is no file
      file_hooks.close(fd);
      errno = EINVAL;
      note_error();
      return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (can_write) {
      // One writer at a time: whatever the stream reads (the size, a
      // record) is read under the lock, afresh.
      if (!lock_whole_file(fd)) {
        note_error();
        file_hooks.close(fd);
        return nullptr;
      }
      struct stat now {};
      if (!entry_status(path, now) || !same_inode(now, st)) {
        file_hooks.close(fd);
        continue;
      }
      if (empty_it && st.st_size > 0 && file_hooks.ftruncate(fd, 0) != 0) {
        note_error();
        file_hooks.close(fd);
        return nullptr;
      }
    }
    if (from_memory) {
      if (auto bytes = keep_copy(path, fd, st)) {
        file_hooks.close(fd);
        return new File{-1, true, false, false, 0, std::move(bytes)};
      }
    }
    return new File{fd, can_read, can_write, false, 0, nullptr, path};
  }
  errno = EBUSY;
  note_error();
  return nullptr;
}

int file_close(File* f) {
  if (!f) return -1;
  int status = 0;
  if (f->fd < 0) {
    delete f;
    return status;
  }
  if (f->written && file_hooks.fsync(f->fd) != 0) {
    note_error();
    status = -1;
  }
  if (status == 0) tell_changed_records(*f);
  if (file_hooks.close(f->fd) != 0 && status == 0) {
    note_error();
    status = -1;
  }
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
  const off_t size = f->bytes ? static_cast<off_t>(f->bytes->size()) : file_size(f->fd);
  if (size < 0) return false;
  // The program's positions are 32-bit: the end of a larger file is not a
  // position it can hold, and would wrap.
  if (size > std::numeric_limits<std::int32_t>::max()) {
    errno = EFBIG;
    note_error();
    return false;
  }
  f->pos = size;
  return true;
}

std::int32_t file_tell(File* f) { return f ? static_cast<std::int32_t>(f->pos) : -1; }

int file_read(File* f, void* buf, int n) {
  if (!f || !f->can_read || n <= 0) return 0;
  auto* p = static_cast<std::uint8_t*>(buf);
  if (f->bytes) {
    const off_t size = static_cast<off_t>(f->bytes->size());
    const int got = f->pos >= size ? 0 : static_cast<int>(std::min<off_t>(n, size - f->pos));
    if (got > 0) std::memcpy(p, f->bytes->data() + f->pos, static_cast<std::size_t>(got));
    f->pos += got;
    return got;
  }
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
      const ssize_t r =
          file_hooks.pread(f->fd, before.data() + got, before.size() - got, f->pos + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return 0;  // cannot keep the old bytes: do not touch them
      got += static_cast<size_t>(r);
    }
  }

  errno = 0;
  const ssize_t done = write_all(f->fd, p, static_cast<size_t>(n), f->pos);
  if (done == n) {
    if (class_events() && changes_file(before, p, n)) {
      f->changed_from = f->changed_from < 0 ? f->pos : std::min(f->changed_from, f->pos);
      f->changed_to = std::max(f->changed_to, f->pos + n);
    }
    f->pos += n;
    f->written = true;
    return n;
  }
  if (errno == 0) errno = ENOSPC;  // the system took no more bytes without saying why
  note_error();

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

int open_temporary(const std::string& target, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (::getentropy(random, sizeof random) != 0) return -1;
    temp = target + ".";
    for (const unsigned char r : random) temp += letters[r % (sizeof letters - 1)];
    const int fd = file_hooks.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool replace_whole(const std::string& path, const void* data, std::size_t n) {
  // A temporary of its own (never a name another run or anyone else may
  // have put there), written, flushed, given the old file's mode and only
  // then renamed into place.
  std::string temp;
  const int fd = open_temporary(path, temp);
  folder_changed(temp);
  if (fd < 0) return false;
  struct stat old {};
  bool ok = write_all(fd, static_cast<const std::uint8_t*>(data), n, 0) == static_cast<ssize_t>(n);
  if (ok && entry_status(path, old) && S_ISREG(old.st_mode)) {
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (ok && ::geteuid() == 0) (void)::fchown(fd, old.st_uid, old.st_gid);  // still the owner's
  }
  ok = file_hooks.fsync(fd) == 0 && ok;
  ok = file_hooks.close(fd) == 0 && ok;
  ok = ok && file_hooks.rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    remove_entry(temp);
    return false;
  }
  sync_folder_of(path);  // the rename itself made durable
  return true;
}

bool file_write_whole(const char* dos_name, const void* data, int n) {
  std::string path;
  if (!resolve_dos_name(dos_name, path) || n < 0) return false;
  kept_files().erase(path);
  return replace_whole(path, data, static_cast<std::size_t>(n));
}

namespace {

// What a failed call said, as a reason in a message.
std::string reason(int error) { return std::strerror(error); }

// Whether folder dir takes a new file with a record's bytes in it (a
// folder that takes an empty file may still have no room for a byte): a
// file of its own, written, flushed and removed.  Empty when it does,
// else why not.
std::string takes_a_record(const std::string& dir) {
  const std::string probe = dir + "/.talo-write-check-" + std::to_string(::getpid());
  const int fd = real_open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? std::string() : reason(errno);  // a probe left by a killed run: yes
  static const char record[record_bytes + preset_bytes] = {};
  const bool wrote = write_all(fd, reinterpret_cast<const std::uint8_t*>(record), sizeof record, 0) ==
                     static_cast<ssize_t>(sizeof record);
  const int error = errno;
  const bool synced = wrote && ::fsync(fd) == 0;
  const int sync_error = errno;
  ::close(fd);
  remove_entry(probe);
  if (!wrote) return reason(error == 0 ? ENOSPC : error);
  if (!synced) return reason(sync_error);
  return {};
}

}  // namespace

std::string read_small_file(const std::string& path, std::size_t max_bytes, bool pipes_too, std::string& text) {
  text.clear();
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0) return reason(errno);
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0) return reason(errno);
  const bool pipe = S_ISFIFO(st.st_mode);
  if (S_ISDIR(st.st_mode)) return "a folder, not a file";
  if (!S_ISREG(st.st_mode) && !(pipes_too && pipe)) return "not a regular file";
  if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > max_bytes)
    return "larger than " + std::to_string(max_bytes) + " bytes";
  ::fcntl(fd.fd, F_SETFL, ::fcntl(fd.fd, F_GETFL) & ~O_NONBLOCK);  // a pipe waits for its writer
  char chunk[65536];
  for (;;) {
    const ssize_t r = ::read(fd.fd, chunk, sizeof chunk);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return reason(errno);
    if (r == 0) return {};
    if (text.size() + static_cast<std::size_t>(r) > max_bytes) {
      text.clear();
      return "larger than " + std::to_string(max_bytes) + " bytes";
    }
    text.append(chunk, static_cast<std::size_t>(r));
  }
}

std::string drive_c_problem(const std::string& host_dir) {
  const std::string kept = drive_c();
  set_drive_c(host_dir);
  std::string problem;
  auto cannot_write = [&](const std::string& what, const std::string& why) {
    problem = "the folder for drive C: cannot be written: " + what + " (" + why + ")";
  };
  // The drive folder and the program's folders in it, as far as they exist.
  std::string dir = host_dir;
  for (std::size_t k = 0; problem.empty() && k <= std::size(program_folders); ++k) {
    if (k > 0) {
      std::string next;
      struct stat st {};
      if (!resolve_dos_name(program_folders[k - 1], next) || !entry_status(next, st)) break;  // the program makes it
      if (S_ISLNK(st.st_mode)) {
        cannot_write(next, "a link: no link inside the drive folder is followed");
        break;
      }
      if (!S_ISDIR(st.st_mode)) {
        cannot_write(next, "not a folder");
        break;
      }
      dir = next;
    }
    if (const std::string why = takes_a_record(dir); !why.empty()) cannot_write(dir, why);
  }
  // The files the program writes there, where they exist.
  for (const char* name : {results_file, font_program_file}) {
    if (!problem.empty()) break;
    std::string path;
    struct stat st {};
    if (!resolve_dos_name(name, path) || !entry_status(path, st)) continue;
    if (!S_ISREG(st.st_mode)) {
      problem = std::string(name) + " is not a regular file: " + path +
                (S_ISLNK(st.st_mode) ? " (a link: no link inside the drive folder is followed)" : "");
    } else if (const Fd fd(real_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC, 0)); fd.fd < 0) {
      problem = std::string(name) + " cannot be written: " + path + " (" + reason(errno) + ")";
    } else if (st.st_size > std::numeric_limits<std::int32_t>::max()) {
      problem = std::string(name) + " is larger than the program can address (2 GiB): " + path;
    }
  }
  set_drive_c(kept);
  return problem;
}

}  // namespace pf
