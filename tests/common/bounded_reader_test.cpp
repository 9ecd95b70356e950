/*
 * Reads a temporary file through a reader confined to a byte range, checking that its position and
 * remaining count follow each successful read.
 */
#include "common/bounded_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace common;

namespace {

TEST(BoundedReader, ReadsUpToItsEndAndNoFurther) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  ASSERT_TRUE(file);
  const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(std::fwrite(bytes, 1, sizeof bytes, file.get()), sizeof bytes);
  ASSERT_EQ(std::fseek(file.get(), 2, SEEK_SET), 0);

  // Bytes 2 to 7; the two after them lie beyond the reader's end.
  BoundedReader reader(file.get(), 2, 8);
  unsigned char out[6] = {};
  ASSERT_TRUE(reader.Read(out, 4));
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[3], 6);
  EXPECT_EQ(reader.offset(), 6);
  EXPECT_EQ(reader.left(), 2);

  // The refused read must not move the position, or the shortfall message and the final two-byte
  // read would be wrong.
  EXPECT_FALSE(reader.Read(out, 3));
  EXPECT_EQ(reader.offset(), 6);
  EXPECT_EQ(reader.Shortfall(3), "3 bytes wanted at byte 6, 2 left");
  // A request for nothing succeeds and consumes nothing.
  EXPECT_TRUE(reader.Read(out, 0));
  ASSERT_TRUE(reader.Read(out, 2));
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(reader.left(), 0);
}

}  // namespace
