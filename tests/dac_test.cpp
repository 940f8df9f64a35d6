// The DAC behind its ports, as a program that probes it would see it.
#include <gtest/gtest.h>

#include "machine.h"
#include "pc.h"

namespace {

// Reading 3C7h tells which index was selected last: 3 after the read index
// (3C7h), 0 after the write index (3C8h), whatever data accesses came since.
TEST(DacPorts, StateRegisterFollowsTheLastIndexSelected) {
  pc::reset_machine();
  EXPECT_EQ(pc::inp(0x3C7), 0x00);  // power-on: write mode
  pc::outp(0x3C7, 10);
  EXPECT_EQ(pc::inp(0x3C7), 0x03);
  (void)pc::inp(0x3C9);
  EXPECT_EQ(pc::inp(0x3C7), 0x03);  // mid-entry, still reading
  pc::outp(0x3C8, 10);
  EXPECT_EQ(pc::inp(0x3C7), 0x00);
  pc::outp(0x3C9, 1);
  EXPECT_EQ(pc::inp(0x3C7), 0x00);
  EXPECT_EQ(pc::inp(0x3C8), 10);  // the write index reads back
}

}  // namespace
