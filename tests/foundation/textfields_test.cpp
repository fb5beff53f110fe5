/*
 * Checks the conversion between text and fixed-length fields in byte buffers, integer arrays and
 * files. The length of a field counts characters, and the step is the distance in bytes from one
 * to the next. Reading ends at a zero or at the end of the data and drops trailing blanks, while
 * writing fills up with blanks and throws if the field does not fit. Positions count from 0 in
 * memory and from 1 in a file.
 */
#include "foundation/textfields.h"

#include <gtest/gtest.h>

#include "foundation/filefacts.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

TEST(TextFields, ReadTable) {
  struct Case {
    const char* name;
    ByteBuffer bytes;
    int64_t pos, length, step;
    std::string expected;
  };
  // Byte 127 reads as a minus and a control byte as a space, which is dropped when it ends the
  // field.
  const Case cases[] = {
      {"zero ends", {0x41, 0x42, 0x00, 0x43}, 0, 4, 1, "AB"},
      {"127 and controls", {0x41, 0x7F, 0x42, 0x09, 0x20, 0x20}, 0, 6, 1, "A-B"},
      {"inner control stays a space", {0x41, 0x0A, 0x42}, 0, 3, 1, "A B"},
      {"code page bytes", {0x80, 0xFF}, 0, 2, 1, "\x80\xFF"},
      {"field past the end", {'0', '1', '2', '3', 'A', 'B', 'C', 'D', 'E', 'F'}, 4, 12, 1, "ABCDEF"},
      {"position past the end", {'A'}, 5, 4, 1, ""},
      {"step 2", {'H', 0, 'i', 0, ' ', 0}, 0, 3, 2, "Hi"},
      {"step 2 past the end", {'H', 0, 'i'}, 0, 5, 2, "Hi"},
      {"step 2 zero ends", {'A', 'x', 0, 'x', 'B'}, 0, 3, 2, "A"},
      {"all spaces", {' ', ' '}, 0, 2, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesToText(c.bytes, c.pos, c.length, c.step), c.expected) << c.name;
}

TEST(TextFields, MakeLegalAndIntegers) {
  ByteBuffer b = ByteBuffer::FromString("a/b..");
  std::string legal = BytesToText(b, 0, 5, 1, true);
  EXPECT_EQ(legal.find('/'), std::string::npos);
  // Each integer holds two characters, the low byte first, and position and step count bytes:
  // position 1 is the B.
  IntegerArray v{static_cast<int16_t>('A' | ('B' << 8)), static_cast<int16_t>('C')};
  EXPECT_EQ(IntegersToText(v, 0, 3, 1), "ABC");
  EXPECT_EQ(IntegersToText(v, 0, 2, 2), "AC");
  EXPECT_EQ(IntegersToText(v, 1, 1, 1), "B");
}

TEST(TextFields, Write) {
  struct Case {
    const char* name;
    int64_t pos, length, step;
    std::string text;
    ByteBuffer expected;  // from 8 bytes of 0xEE
  };
  const Case cases[] = {
      {"padded", 0, 5, 1, "AB", {0x41, 0x42, 0x20, 0x20, 0x20, 0xEE, 0xEE, 0xEE}},
      {"cut", 0, 5, 1, "ABCDEFG", {0x41, 0x42, 0x43, 0x44, 0x45, 0xEE, 0xEE, 0xEE}},
      {"step 2", 1, 3, 2, "AB", {0xEE, 0x41, 0xEE, 0x42, 0xEE, 0x20, 0xEE, 0xEE}},
      {"nul as space", 0, 3, 1, std::string("A\0B", 3), {0x41, 0x20, 0x42, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const auto& c : cases) {
    ByteBuffer b(8);
    // The filler shows a write outside the field or into the bytes a step skips.
    for (auto& x : b) x = 0xEE;
    TextToBytes(b, c.pos, c.length, c.step, c.text);
    EXPECT_EQ(b, c.expected) << c.name;
  }
  ByteBuffer small(4);
  // Position 2 and length 3 need five bytes and there are four.
  EXPECT_THROW(TextToBytes(small, 2, 3, 1, "ABC"), Error);
  EXPECT_EQ(small, ByteBuffer(4));  // nothing written

  ByteBuffer w(14);
  PutWideText(w, 10, "Hi");
  EXPECT_EQ(w[10], 0x48);
  EXPECT_EQ(w[11], 0);
  EXPECT_EQ(w[12], 0x69);
  // Two characters take four bytes: from 10 they just fit into 14, from 12 they would need 16.
  EXPECT_THROW(PutWideText(w, 12, "Hi"), Error);
}

TEST(TextFields, ReadTextFromFile) {
  testsupport::TempDir dir;
  auto path = dir / "t.bin";
  testsupport::WriteBytes(path, {'x', 'N', 'A', 'M', 'E', ' ', ' ', 0, 'z'});
  EXPECT_EQ(ReadTextFromFile(path, 2, 8), "NAME");
  EXPECT_EQ(ReadTextFromFile(path, 8, 10), "");
  int n = GetFreeFileNumber();
  OpenFileNumber(n, path, FileMode::Read);
  EXPECT_EQ(ReadTextFromFile(n, 1, 3), "xNA");
  EXPECT_GE(FileDescriptor(n), 0);  // an open file stays open
  CloseFileNumber(n);
  EXPECT_EQ(GetFreeFileNumber(), n);  // the path form closed its own number
  EXPECT_THROW(ReadTextFromFile(dir / "missing", 1, 4), Error);
}

}  // namespace
