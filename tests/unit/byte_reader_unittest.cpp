/*
 * Checks ByteReader's little- and big-endian 16- and 32-bit reads at an offset; each read gives an
 * empty optional unless all of its bytes lie inside the buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "util/byte_reader.h"

namespace {

TEST(ByteReaderTest, ReadsBothByteOrders) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF};
  const ByteReader reader(bytes, sizeof(bytes));
  EXPECT_EQ(reader.Le16(0), 0x0201);
  EXPECT_EQ(reader.Be16(0), 0x0102);
  EXPECT_EQ(reader.Le32(0), 0x04030201u);
  EXPECT_EQ(reader.Be32(0), 0x01020304u);
  // Offset 1 reads bytes 02 03 04 FF, so FF becomes the top byte of the little-endian value.
  EXPECT_EQ(reader.Le32(1), 0xFF040302u);
  EXPECT_EQ(reader.Be16(3), 0x04FF);
}

TEST(ByteReaderTest, EveryReadPastTheEndIsRefused) {
  const uint8_t bytes[6] = {};
  const ByteReader reader(bytes, sizeof(bytes));
  struct Case {
    size_t offset;
    bool le16;
    bool le32;
  } cases[] = {
      {0, true, true},   {2, true, true},   {3, true, false},
      {4, true, false},  {5, false, false}, {6, false, false},
      {7, false, false}, {std::numeric_limits<size_t>::max() - 1, false, false},
  };
  // With 6 bytes, a 16-bit read fits up to offset 4 and a 32-bit read up to offset 2; at SIZE_MAX
  // - 1, adding the read's length would wrap past zero, and the read is still refused.
  for (const Case& c : cases) {
    EXPECT_EQ(reader.Le16(c.offset).has_value(), c.le16) << c.offset;
    EXPECT_EQ(reader.Be16(c.offset).has_value(), c.le16) << c.offset;
    EXPECT_EQ(reader.Le32(c.offset).has_value(), c.le32) << c.offset;
    EXPECT_EQ(reader.Be32(c.offset).has_value(), c.le32) << c.offset;
  }
  const ByteReader empty(nullptr, 0);
  EXPECT_FALSE(empty.Le16(0));
  // A zero-length range at offset 0 fits even in an empty reader, while any actual read from it
  // fails.
  EXPECT_TRUE(empty.Fits(0, 0));
}

}  // namespace
