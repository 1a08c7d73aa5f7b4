// The save buffers: fixed blocks of bytes that a window keeps the screen
// under it in while it is open.  A buffer is shared by windows that are
// never open together, so each buffer knows its capacity and who holds it:
// in a debug build a window that saves more than its buffer holds, takes a
// buffer that another window holds, or gives back more than it saved stops
// the program with a message that names the buffer and both windows.  A
// build without assertions (NDEBUG) still never writes or reads past a
// buffer: a save that does not fit is left out; otherwise it behaves as the
// unchecked buffers always did.
//
// The buffers (kit/draw.h) and the most that each user saves, in bytes:
//
//   nama    2500  backdrop copy 2080, end-of-quiz dialog 1462, study advice
//                 up to 1320, passed notice 1008
//   bufff   2500  first-attempt notice 748, pressed caption up to 72
//   buff    4126  text viewer 3950; the font program at start-up 4126
//   bufu    2500  quiz menu 672
//   kuf     3000  stage text 2312, name-entry help 2310, pitch dialog 1066
//   worro   2500  name entry 1368
//   worrod  2500  results screen 1664, quiz intro 1040
//   buuf      40  a cell of the answer marker 2
#pragma once

#include "kit/rect.h"

namespace talo {

class SaveBuffer {
 public:
  const char* name() const { return name_; }
  int capacity_bytes() const { return capacity_bytes_; }
  // The window that holds the buffer, or nullptr when it is free.
  const char* holder() const { return holder_; }

  // Saves the cells of area for holder, which then holds the buffer.
  void save(const Rect& area, const char* holder);
  // Puts the saved cells back into area (the block saved, or another of no
  // more cells) and lets the buffer go.
  void restore(const Rect& area);
  // Lets the buffer go without putting anything back: for a window whose
  // screen a curtain or another window has put back already.
  void release();

  // The buffer as plain bytes, for a holder that keeps something other than
  // screen cells in it (the font program at start-up); release() it after.
  unsigned char* claim(int wanted_bytes, const char* holder);

 protected:
  constexpr SaveBuffer(const char* name, int capacity_bytes) : name_(name), capacity_bytes_(capacity_bytes) {}
  SaveBuffer(const SaveBuffer&) = default;
  SaveBuffer& operator=(const SaveBuffer&) = default;
  ~SaveBuffer() = default;

 private:
  // The storage lives in the sized class below, so that copying a buffer
  // (resetting the state that holds it) never leaves a pointer behind.
  virtual unsigned char* bytes() = 0;
  bool take(int wanted_bytes, const char* holder);

  const char* name_;
  int capacity_bytes_;
  const char* holder_ = nullptr;
  int saved_bytes_ = 0;  // what the holder saved
};

template <int Bytes>
class SaveBufferOf final : public SaveBuffer {
 public:
  static constexpr int capacity = Bytes;
  constexpr explicit SaveBufferOf(const char* name) : SaveBuffer(name, Bytes) {}

 private:
  unsigned char* bytes() override { return storage_; }
  unsigned char storage_[Bytes] = {};
};

}  // namespace talo
