// A window backend opened by a test, with helpers to read its pixels and
// to send it key presses as SDL events; shared by the window tests on the
// dummy video driver and under a window manager.
#pragma once

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backends.h"
#include "platform/platform.h"
#include "platform/runtime.h"

class WindowFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    if (backend_) pf::finish(0, "test");
    backend_.reset();
  }
  // Opens the backend, muted, on the video driver the environment names,
  // with what it asks to keep noted in remembered_.
  void open(pf::BackendOptions o) {
    o.mute = true;
    o.remember = [this](const std::string& key, const std::string& value) { remembered_ += key + "=" + value + ";"; };
    std::string error;
    backend_ = pf::make_window_backend(o, error);
    ASSERT_TRUE(backend_) << error;
    pf::Setup setup;
    setup.backend = backend_.get();
    pf::start(setup);
    for (Uint32 id = 1; id < 1000 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
    ASSERT_NE(window_, nullptr);
  }

  // 0xRRGGBB of a window pixel.
  std::uint32_t pixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    std::uint8_t r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  }

  // A key press: the physical key, the modifiers, the layout's symbol.
  void key(SDL_Scancode sc, Uint16 mod = KMOD_NONE, SDL_Keycode symbol = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = symbol;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }

  std::unique_ptr<pf::Backend> backend_;
  SDL_Window* window_ = nullptr;
  std::string remembered_;
};
