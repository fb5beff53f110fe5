// The wave checksums: the folding path against zlib's table on seeded random data (lengths about the
// 16- and 64-byte steps, every misaligned start, a running sum carried over uneven pieces) and on real
// files, and both against the published check value of the sum.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "formats/giga/gigcrc.h"

using namespace velunor::giga;

namespace {

uint32_t Zlib(uint32_t crc, const uint8_t* data, size_t n) {
  return static_cast<uint32_t>(crc32_z(crc, data, static_cast<z_size_t>(n)));
}

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(gen());
  return b;
}

TEST(GigaCrc, CheckValueOnEveryPath) {
  const std::string nine = "123456789";
  const std::string many(1000, 'a');  // long enough for the folding
  for (GigaCrcPath path : {GigaCrcPath::kTable, GigaCrcPath::kFolding}) {
    EXPECT_EQ(GigaCrc32(path, 0, reinterpret_cast<const uint8_t*>(nine.data()), nine.size()), 0xCBF43926u);
    EXPECT_EQ(GigaCrc32(path, 0, reinterpret_cast<const uint8_t*>(many.data()), many.size()),
              Zlib(0, reinterpret_cast<const uint8_t*>(many.data()), many.size()));
    EXPECT_EQ(GigaCrc32(path, 0x12345678u, nullptr, 0), 0x12345678u);
  }
}

TEST(GigaCrc, FoldingMatchesTableOnRandomData) {
  if (!GigaCrcPathAvailable(GigaCrcPath::kFolding)) GTEST_SKIP() << "no carry-less multiplication here";
  const std::vector<uint8_t> data = Random((size_t{1} << 20) + 64, 87);
  const size_t lengths[] = {0, 1, 7, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 191, 192, 255, 256, 4095, 4096,
                            4097, 65536 + 48, size_t{1} << 20};
  std::mt19937 gen(5);
  for (size_t n : lengths)
    for (size_t start = 0; start < 16; ++start) {
      const uint32_t seed = start == 0 ? 0 : static_cast<uint32_t>(gen());
      EXPECT_EQ(GigaCrc32(GigaCrcPath::kFolding, seed, data.data() + start, n), Zlib(seed, data.data() + start, n))
          << "length " << n << " from " << start;
    }
  // One running sum over uneven pieces, fast and table pieces mixed, equals the sum of the whole.
  uint32_t running = 0;
  size_t at = 0;
  for (int i = 0; at < data.size(); ++i) {
    const size_t n = std::min<size_t>(data.size() - at, gen() % 9000);
    running = GigaCrc32(i % 3 == 2 ? GigaCrcPath::kTable : GigaCrcPath::kFolding, running, data.data() + at, n);
    at += n;
  }
  EXPECT_EQ(running, Zlib(0, data.data(), data.size()));
}

TEST(GigaCrc, FastestPathMatchesZlibOnRealFiles) {
  for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/OPL-3_FM_128M.sf2"}) {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " (Debian's SoundFonts) is missing";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << path;
    EXPECT_EQ(GigaCrc32(0, bytes.data(), bytes.size()), Zlib(0, bytes.data(), bytes.size())) << path;
    // From an odd place to an odd end, as a wave's data lies in a file.
    EXPECT_EQ(GigaCrc32(0, bytes.data() + 45, bytes.size() - 1001), Zlib(0, bytes.data() + 45, bytes.size() - 1001))
        << path;
  }
}

}  // namespace
