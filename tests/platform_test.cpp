#include <gtest/gtest.h>

#include "platform/headless.h"

TEST(Console, Smoke) {
  pf::Headless hb;
  pf::Setup s;
  s.backend = &hb;
  pf::start(s);
  pf::con_write("hi");
  EXPECT_EQ(pf::con_col(), 3);
}
