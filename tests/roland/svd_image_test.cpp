/*
 * Checks the layout, template filling, record copies and directory checks of SVD images. The tests
 * build an empty image with BuildEmptySvdImage, which takes its records from the template file
 * that ScopedTemplates has put in use, so that guard must be alive during the build. Layouts are
 * then read by Walk, which decodes the directory without the library's own reader, and compared
 * with literal offsets. Later tests damage or shorten a built image, or lay out a small one by
 * hand, and expect an Error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "foundation/filetypes.h"
#include "foundation/templates.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::roland;

namespace {

// An independent reader of the container: big-endian words straight from the bytes.
uint32_t U32(const ByteBuffer& b, size_t p) {
  // Each byte is widened before the shift, because a byte promoted to int and shifted by 24 would
  // overflow when its top bit is set.
  return (uint32_t(b[p]) << 24) | (uint32_t(b[p + 1]) << 16) | (uint32_t(b[p + 2]) << 8) | b[p + 3];
}

struct WalkedChunk {
  std::string tag;
  // Offset and length come from the directory entry. The other three are the first words of the
  // chunk itself, so the two sources can be checked against each other.
  uint32_t offset, length, count, size, head;
};

// Follows each offset without any range check of its own, so it is meant for complete images only.
std::vector<WalkedChunk> Walk(const ByteBuffer& b) {
  // The first word counts the header bytes after itself: 0x010E is 270, plus 2 gives 272. Entries
  // of 16 bytes start at 16, so that header holds (272 - 16) / 16 = 16 of them.
  const size_t header = ((size_t(b[0]) << 8) | b[1]) + 2;
  std::vector<WalkedChunk> out;
  for (size_t e = 16; e < header; e += 16) {
    WalkedChunk c;
    // The tag is eight characters with no terminator, hence the explicit length.
    c.tag.assign(reinterpret_cast<const char*>(b.data()) + e, 8);
    c.offset = U32(b, e + 8);
    c.length = U32(b, e + 12);
    c.count = U32(b, c.offset);
    c.size = U32(b, c.offset + 4);
    c.head = U32(b, c.offset + 8);
    out.push_back(c);
  }
  return out;
}

// A template file of the given records, written for the test and put in use for its life.
class ScopedTemplates {
 public:
  explicit ScopedTemplates(const std::vector<std::pair<std::string, ByteBuffer>>& records) {
    std::ofstream f(dir_ / "sampler.dat", std::ios::binary);
    for (const auto& [tag, data] : records) {
      const uint32_t n = static_cast<uint32_t>(data.size());
      // Template lengths are little-endian, unlike the big-endian words of the SVD image.
      const uint8_t len[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
      f.write(tag.data(), 4);
      f.write(reinterpret_cast<const char*>(len), 4);
      f.write(reinterpret_cast<const char*>(data.data()), n);
      // Data of odd length gets one pad byte that the length does not count: 11 bytes of data take
      // 8 + 11 + 1 = 20 in the file.
      if (n & 1) f.put('\0');
    }
    // Closing flushes the records to disk before the file is put in use.
    f.close();
    SetTemplateFilePath(dir_ / "sampler.dat");
  }
  // Runs before dir_ is destroyed, so the path is cleared while the file still exists. It resets
  // to an empty path and not to an earlier one, so these guards must not be nested.
  ~ScopedTemplates() { SetTemplateFilePath({}); }

 private:
  testsupport::TempDir dir_;
};

ByteBuffer Filled(size_t n, uint8_t v) {
  ByteBuffer b(n);
  for (size_t i = 0; i < n; ++i) b[int64_t(i)] = v;
  return b;
}

}  // namespace

TEST(SvdImage, EmptyFantomImageHasItsLayout) {
  ScopedTemplates none({});
  ByteBuffer image;
  ASSERT_TRUE(BuildEmptySvdImage(image, kFileTypeFantom));
  ASSERT_EQ(image.size(), 911672u);
  EXPECT_EQ(image[0], 0x01);
  EXPECT_EQ(image[1], 0x0E);
  EXPECT_EQ(std::memcmp(image.data() + 2, "SVD1", 4), 0);
  const auto chunks = Walk(image);
  ASSERT_EQ(chunks.size(), 16u);
  // Each length is 16 bytes of chunk head plus count times size, as in 16 + 64 * 1220 = 78096, and
  // each chunk starts where the one before ends: 272 + 78096 = 78368. A changed record size
  // therefore moves all later offsets and the image size.
  const struct {
    const char* tag;
    uint32_t offset, length, count, size;
  } want[] = {{"PRFaFANS", 272, 78096, 64, 1220},    {"PATaFANS", 78368, 170000, 256, 664},
              {"RHYaFANS", 248368, 349712, 32, 10928}, {"SEQaFANS", 598080, 22, 1, 6},
              {"SMPaFANS", 598102, 18, 1, 2},          {"SYSaFANS", 598120, 368, 1, 352},
              {"VLKaFANS", 598488, 28, 1, 12},         {"SYNaFANS", 598516, 33, 1, 17},
              {"PNLaFANS", 598549, 19, 1, 3},          {"ARPaFANS", 598568, 69520, 128, 543},
              {"CHDaFANS", 668088, 1936, 64, 30},      {"PTNaFANS", 670024, 139024, 256, 543},
              {"PGPaFANS", 809048, 2480, 32, 77},      {"VIPaFANS", 811528, 208, 64, 3},
              {"VIFaFANS", 811736, 208, 64, 3},        {"MLSaFANS", 811944, 99728, 128, 779}};
  for (size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(chunks[k].tag, want[k].tag);
    EXPECT_EQ(chunks[k].offset, want[k].offset) << want[k].tag;
    EXPECT_EQ(chunks[k].length, want[k].length) << want[k].tag;
    EXPECT_EQ(chunks[k].count, want[k].count) << want[k].tag;
    EXPECT_EQ(chunks[k].size, want[k].size) << want[k].tag;
    EXPECT_EQ(chunks[k].head, 16u);
  }
  // 78368 + 16 + 255 * 664 = 247704. One more record ends at 248368, where the rhythm chunk
  // begins.
  EXPECT_EQ(FantomPatchOffset(image, 255), 247704);
  EXPECT_EQ(FantomPatchOffset(image, 255) + kFantomPatchSize, 248368);
  EXPECT_EQ(FantomPerformanceOffset(image, 0), 288);
  EXPECT_EQ(FantomMultisampleOffset(image, 127) + kFantomMultisampleSize, 911672);
  // Without templates every record is zero.
  for (int64_t i = 288; i < 298; ++i) EXPECT_EQ(image[i], 0);
}

TEST(SvdImage, EmptyXVImageHasItsLayout) {
  ScopedTemplates none({});
  ByteBuffer image;
  ASSERT_TRUE(BuildEmptySvdImage(image, kFileTypeXV5080));
  ASSERT_EQ(image.size(), 223482u);
  EXPECT_EQ(image[0], 0x00);
  EXPECT_EQ(image[1], 0x6E);
  const auto chunks = Walk(image);
  ASSERT_EQ(chunks.size(), 6u);
  // Chunks follow each other without gaps here too: 112 + 59280 = 59392, and the last ends at
  // 223338 + 144 = 223482, the image size.
  const uint32_t offsets[] = {112, 59392, 179472, 222720, 223130, 223338};
  const uint32_t lengths[] = {59280, 120080, 43248, 410, 208, 144};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(chunks[k].offset, offsets[k]);
    EXPECT_EQ(chunks[k].length, lengths[k]);
  }
  EXPECT_EQ(chunks[1].count, 128u);
  EXPECT_EQ(chunks[1].size, 938u);
  EXPECT_EQ(chunks[1].head, 16u);
  // Fresh key entries in every patch; the last one ends right before the rhythm chunk.
  const int64_t last = XVPatchOffset(127) + kXVKeyTableOffset + 87 * kXVKeyEntrySize;
  // The patch records end at 59392 + 16 + 128 * 938 = 179472, so the last key entry closes the
  // last patch.
  EXPECT_EQ(last + 7, 179471);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(image[last + i], kXVFreshKeyEntry[i]);
  // A literal value, so that a changed kXVFreshKeyEntry is noticed as well.
  EXPECT_EQ(image[XVPatchOffset(0) + kXVKeyTableOffset + 3], 0xF8);
  // The FVR chunk's records start with 127.
  EXPECT_EQ(image[223130 + 16], 127);
  // Offset 3 is the start of the second record, as these records are three bytes long.
  EXPECT_EQ(image[223130 + 16 + 3], 127);
  EXPECT_EQ(image[223130 + 16 + 1], 0);
}

TEST(SvdImage, RecordsComeFromTheTemplates) {
  // This template mirrors a stretch of the image, the rhythm chunk and the chunk behind it. Sets
  // start after a 16-byte head, and the system record lies at 43248 + 16 = 43264, the rhythm
  // chunk's length plus the next head.
  ByteBuffer xvR = Filled(43700, 0);
  xvR[16] = 0xAA;               // first byte of a rhythm set
  xvR[16 + 10807] = 0xAB;       // its last byte
  xvR[43264] = 0xCC;            // the system record
  ScopedTemplates t({{"FTMP", Filled(700, 0x11)},  // longer than a patch: cut
                     {"FTMM", Filled(10, 0x22)},   // shorter than a multisample: zero behind
                     {"SVDP", Filled(938, 0x33)},
                     {"SVDR", xvR}});
  ByteBuffer f;
  ASSERT_TRUE(BuildEmptySvdImage(f, kFileTypeFantom));
  EXPECT_EQ(f[FantomPatchOffset(f, 0)], 0x11);
  EXPECT_EQ(f[FantomPatchOffset(f, 255) + 663], 0x11);
  // This byte follows patch 255 directly, so a template of 700 bytes copied without the cut would
  // run into it.
  EXPECT_EQ(f[FantomRhythmOffset(f, 0) - 16], 0);  // the rhythm chunk head is not template data
  EXPECT_EQ(f[FantomMultisampleOffset(f, 5) + 9], 0x22);
  EXPECT_EQ(f[FantomMultisampleOffset(f, 5) + 10], 0);

  ByteBuffer x;
  ASSERT_TRUE(BuildEmptySvdImage(x, kFileTypeXV5080));
  EXPECT_EQ(x[XVPatchOffset(3)], 0x33);
  EXPECT_EQ(x[XVPatchOffset(3) + kXVKeyTableOffset], 0x00);  // the key table overwrites the template
  // Only the first set of the template is marked. Finding the marks in set 3 shows that this one
  // set is repeated, not that the block is copied as it stands.
  EXPECT_EQ(x[XVRhythmOffset(3)], 0xAA);
  EXPECT_EQ(x[XVRhythmOffset(3) + 10807], 0xAB);
  EXPECT_EQ(x[kXVSystemOffset], 0xCC);
}

// The old contents are replaced even though the result is false, so a caller cannot count on its
// buffer being kept.
TEST(SvdImage, OtherTypeLeavesAHeaderOnly) {
  ByteBuffer image{1, 2, 3};
  EXPECT_FALSE(BuildEmptySvdImage(image, ft::kWav));
  ASSERT_EQ(image.size(), 512u);
  EXPECT_EQ(std::memcmp(image.data() + 2, "SVD1", 4), 0);
  EXPECT_EQ(image[16], 0);
}

TEST(SvdImage, ChunkInfoAndFlag) {
  ScopedTemplates none({});
  ByteBuffer image;
  BuildEmptySvdImage(image, kFileTypeXV5080);
  int64_t offset = 0;
  EXPECT_EQ(GetSvdChunkInfo(image, kKindRolandPatch, offset), 938);
  // The offset returned is that of the first record, behind the chunk head: 59392 + 16.
  EXPECT_EQ(offset, 59408);
  offset = 0;
  EXPECT_EQ(GetSvdChunkInfo(image, kKindRolandPerformance, offset), 926);
  EXPECT_EQ(offset, 128);
  // Here the offset goes in as the start of the system chunk. Its single record is the chunk
  // without the head, 410 - 16 = 394 bytes.
  offset = 222720;
  EXPECT_EQ(GetSvdChunkInfo(image, 1, offset), 394);
  EXPECT_EQ(offset, kXVSystemOffset);

  const ByteBuffer before = image;
  SetSvdFlag(image, XVPatchOffset(2), 10, 1);
  EXPECT_EQ(image, before);
  // The flag is 0x10 in byte 11, position 3 from the top. That is bit 8 * 11 + 3 = 91, the field
  // read as number 369.
  SetSvdFlag(image, XVPatchOffset(2), 11, 0);
  EXPECT_EQ(image[XVPatchOffset(2) + 11], 0x10);
  EXPECT_EQ(GetSvdParam(image, XVPatchOffset(2), 369), 1);
}

TEST(SvdImage, RecordCopiesInAndOut) {
  ScopedTemplates none({});
  ByteBuffer image;
  BuildEmptySvdImage(image, kFileTypeFantom);
  // Five bytes too long on purpose. Kit 31 is the last, so copying them all would damage the head
  // of the next chunk.
  ByteBuffer rec = Filled(kFantomRhythmSize + 5, 0x5A);
  PutFantomRhythm(image, rec, 31);
  ByteBuffer back;
  GetFantomRhythm(image, back, 31);
  EXPECT_EQ(back, Filled(kFantomRhythmSize, 0x5A));
  EXPECT_EQ(image.size(), 911672u);
  ByteBuffer patch;
  GetFantomPatch(image, patch, 0);
  EXPECT_EQ(patch.size(), 664u);
  ByteBuffer small(10);
  EXPECT_THROW(PutFantomPatch(image, small, 0), Error);
  // The cut falls inside the patch chunk, long before the multisamples at 811944.
  ByteBuffer truncated = image.Slice(0, 100000);
  EXPECT_THROW(GetFantomMultisample(truncated, patch, 0), Error);
}

TEST(SvdImage, DirectoryReaderRejectsBrokenHeaders) {
  ScopedTemplates none({});
  ByteBuffer image;
  BuildEmptySvdImage(image, kFileTypeFantom);
  EXPECT_EQ(SvdModelOf(ReadSvdDirectory(image)), kFileTypeFantom);
  // The directory is still whole, but the cut falls in the rhythm chunk, so that chunk and those
  // after it reach past the data.
  ByteBuffer cut = image.Slice(0, 500000);
  EXPECT_THROW(ReadSvdDirectory(cut), Error);
  ByteBuffer bad = image;
  bad[2] = 'X';
  EXPECT_THROW(ReadSvdDirectory(bad), Error);
  ByteBuffer count = image;
  // Offset 272 holds the count of the first chunk. Multiplied by the record size of 1220 it no
  // longer fits 32 bits, so the check must not wrap.
  PutBE(count, 272, 0x7FFFFFFF);  // a record count far past the chunk
  EXPECT_THROW(ReadSvdDirectory(count), Error);
}

// A directory tag of random bytes appears in the error as hex, never as raw binary.
TEST(SvdImage, DirectoryErrorsShowUnprintableTagBytesAsHex) {
  ByteBuffer image(64);
  PutBE(image, 0, 30, 2);  // header of 32 bytes: one directory entry
  std::memcpy(image.data() + 2, "SVD1", 4);
  // The zero in the middle shows that the tag is not handled as a C string. The backslash is
  // escaped too, so it cannot be mistaken for the start of an escape.
  const uint8_t tag[8] = {0x01, 0xFF, 'A', 0x00, '\\', 0x7F, 'z', 0x9B};
  std::memcpy(image.data() + 16, tag, 8);
  PutBE(image, 24, 0x10000);  // a chunk far outside the file
  PutBE(image, 28, 64);
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "random.svd", image.vec());
  std::string message;
  try {
    ReadSvdDirectory(image);
    ADD_FAILURE() << "the directory was read";
  } catch (const Error& e) {
    message = e.description();
  }
  const auto probe = testsupport::Probe({"svd-dump", (dir / "random.svd").string()});
  EXPECT_NE(probe.exitCode, 0);
  // The last character of the probe's output is left out because a line end would fail the
  // printable check below.
  for (const std::string& text : {message, probe.err.substr(0, probe.err.size() - 1)}) {
    EXPECT_NE(text.find("chunk \\x01\\xFFA\\x00\\x5C\\x7Fz\\x9B at 65536"), std::string::npos) << text;
    for (const char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(static_cast<uint8_t>(c));
  }
}
