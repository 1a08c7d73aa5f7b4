#include "kit/save_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace talo {

namespace {
// A window that uses its buffer wrongly is a fault of the program: a debug
// build stops at once and says what went wrong.
#ifdef NDEBUG
void misuse(const char*, const char*, int, const char*, ...) {}
#else
[[noreturn]] __attribute__((format(printf, 4, 5))) void misuse(const char* buffer, const char* who, int capacity,
                                                               const char* format, ...) {
  std::fprintf(stderr, "talo: save buffer %s (%d bytes): %s: ", buffer, capacity, who);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}
#endif
}  // namespace

bool SaveBuffer::take(int wanted_bytes, const char* holder) {
  if (holder_ != nullptr) misuse(name_, holder, capacity_bytes_, "taken while %s holds it", holder_);
  if (wanted_bytes > capacity_bytes_) {
    misuse(name_, holder, capacity_bytes_, "asks for %d bytes", wanted_bytes);
    return false;
  }
  holder_ = holder;
  saved_bytes_ = wanted_bytes;
  return true;
}

void SaveBuffer::save(const Rect& area, const char* holder) {
  if (take(area.saved_bytes(), holder)) pf::con_save(area.left, area.top, area.right, area.bottom, bytes());
}

void SaveBuffer::restore(const Rect& area) {
  const int wanted_bytes = area.saved_bytes();
  if (holder_ == nullptr)
    misuse(name_, "a restore", capacity_bytes_, "no window holds it");
  else if (wanted_bytes > saved_bytes_)
    misuse(name_, holder_, capacity_bytes_, "gives back %d bytes of the %d it saved", wanted_bytes, saved_bytes_);
  holder_ = nullptr;
  if (wanted_bytes <= capacity_bytes_) pf::con_restore(area.left, area.top, area.right, area.bottom, bytes());
}

void SaveBuffer::release() {
  if (holder_ == nullptr) misuse(name_, "a release", capacity_bytes_, "no window holds it");
  holder_ = nullptr;
}

unsigned char* SaveBuffer::claim(int wanted_bytes, const char* holder) {
  return take(wanted_bytes, holder) ? bytes() : nullptr;
}

}  // namespace talo
