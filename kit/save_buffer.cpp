/*
 * Keeps the screen cells under a window and tracks who holds them. save() and claim() both go
 * through take(), which records the holder and the size; restore() or release() ends that hold.
 * With NDEBUG the holder checks vanish, but the capacity checks still guard the copying.
 */
#include "kit/save_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace talo {

namespace {
// A window that uses its buffer wrongly is a fault of the program: a debug
// build stops at once and says what went wrong.
#ifdef NDEBUG
constexpr bool stop_on_misuse = false;
#else
constexpr bool stop_on_misuse = true;
#endif

[[noreturn]] void stop(const SaveBuffer& buffer, const char* who, const std::string& what) {
  std::fprintf(stderr, "talo: save buffer %s (%d bytes): %s: %s\n", buffer.name(), buffer.capacity_bytes(), who,
               what.c_str());
  std::abort();
}
}  // namespace

bool SaveBuffer::take(int wanted_bytes, const char* holder) {
  if (stop_on_misuse && holder_ != nullptr) stop(*this, holder, std::string("taken while ") + holder_ + " holds it");
  if (wanted_bytes > capacity_bytes_) {
    if (stop_on_misuse) stop(*this, holder, "asks for " + std::to_string(wanted_bytes) + " bytes");
    return false;
  }
  // The name is kept as a pointer, so the string must outlive the hold.
  holder_ = holder;
  saved_bytes_ = wanted_bytes;
  return true;
}

void SaveBuffer::save(const Rect& area, const char* holder) {
  if (take(area.saved_bytes(), holder)) pf::con_save(area.left, area.top, area.right, area.bottom, bytes());
}

void SaveBuffer::restore(const Rect& area) {
  const int wanted_bytes = area.saved_bytes();
  if (stop_on_misuse && holder_ == nullptr) stop(*this, "a restore", "no window holds it");
  if (stop_on_misuse && wanted_bytes > saved_bytes_)
    stop(*this, holder_,
         "gives back " + std::to_string(wanted_bytes) + " bytes of the " + std::to_string(saved_bytes_) + " it saved");
  // Ending the hold here means one save allows one restore; a second stops a debug build.
  holder_ = nullptr;
  if (wanted_bytes <= capacity_bytes_) pf::con_restore(area.left, area.top, area.right, area.bottom, bytes());
}

void SaveBuffer::release() {
  if (stop_on_misuse && holder_ == nullptr) stop(*this, "a release", "no window holds it");
  holder_ = nullptr;
}

// Hands out the raw bytes without saving the screen; nullptr means the request exceeded the
// capacity.
unsigned char* SaveBuffer::claim(int wanted_bytes, const char* holder) {
  return take(wanted_bytes, holder) ? bytes() : nullptr;
}

}  // namespace talo
