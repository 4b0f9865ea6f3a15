// What the terminal tests hold every run to: the terminal left as found.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>

// The settings a user would notice if they were left changed.
inline void expect_same_settings(const termios& found, const termios& now) {
  EXPECT_EQ(found.c_iflag, now.c_iflag);
  EXPECT_EQ(found.c_oflag, now.c_oflag);
  EXPECT_EQ(found.c_lflag, now.c_lflag);
  EXPECT_EQ(found.c_cflag, now.c_cflag);
  EXPECT_TRUE(std::equal(found.c_cc, found.c_cc + NCCS, now.c_cc));
}
