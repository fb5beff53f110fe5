/*
 * Moves one wave block of a file from one voice to the end of another and corrects the file's
 * table of voice entries. MoveMotifBlock checks its arguments, reads table and block into memory,
 * cuts the block out, inserts it again and writes the table last. The MotifMove it returns lets
 * MovedMotifOffset translate offsets taken before the move.
 */
#include "dispatch/motifmove.h"

#include <filesystem>
#include <fstream>

#include "devices/disktools.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/fileedit.h"
#include "foundation/files.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kTableAt = 512, kTableSize = 4096, kEntry = 16;
constexpr int64_t kNoNext = 0xFFFFFFFF;

int64_t U32(const ByteBuffer& b, int64_t pos) { return static_cast<uint32_t>(GetBE(b, pos, 4)); }

[[noreturn]] void Fail(const std::string& what) { throw Error(err::kBadFormat, what, "MoveMotifBlock"); }

// Adds delta to the offset of every used entry that the test selects.
template <typename Test>
void ShiftEntries(ByteBuffer& table, int64_t delta, Test test) {
  for (int64_t e = 0; e < kTableSize; e += kEntry) {
    // A first byte of 255 marks an unused entry, whose offset must stay as it is.
    if (table.at(e) == 255) continue;
    const int64_t off = U32(table, e);
    if (test(off)) PutBE(table, e, off + delta, 4);
  }
}

}  // namespace

int64_t MovedMotifOffset(const MotifMove& m, int64_t offset) {
  if (offset == m.blockStart) return m.insertAt;
  // Same two steps as the move: close the gap, then open the new one. With a block of 192 bytes at
  // 5120 and insertAt 6000, offset 5500 becomes 5308, while 6192 drops to 6000 and returns to
  // 6192.
  if (offset > m.blockStart) offset -= m.size;
  if (offset >= m.insertAt) offset += m.size;
  return offset;
}

MotifMove MoveMotifBlock(Asker& asker, const std::string& w3v, int64_t sourceEntry, int64_t destEntry, int64_t blockStart) {
  std::error_code ec;
  const int64_t length = static_cast<int64_t>(fs::file_size(w3v, ec));
  if (ec || length < kTableAt + kTableSize) Fail("no wave table in " + w3v);
  for (int64_t e : {sourceEntry, destEntry})
    if (e < 0 || e % kEntry != 0 || e + kEntry > kTableSize) Fail("no such voice entry in " + w3v);
  ByteBuffer table;
  LoadFile(asker, w3v, table, kTableAt, kTableSize);
  if (blockStart < kTableAt + kTableSize || blockStart + 80 > length) Fail("no wave block at that place");
  ByteBuffer header;
  LoadFile(asker, w3v, header, blockStart, 80);
  const int64_t dataLength = U32(header, 0);
  const int64_t halves = header.at(75) + 1;
  MotifMove m;
  m.blockStart = blockStart;
  // The data is padded to 16 bytes and each part has its own 80-byte header: 100 data bytes in 2
  // parts take (112 + 80) * 2 = 384.
  m.size = ((dataLength + 15) / 16 * 16 + 80) * halves;
  if (m.size > length - blockStart) Fail("the wave block runs past the end of " + w3v);
  ByteBuffer block;
  LoadFile(asker, w3v, block, blockStart, m.size);

  DeleteFromFile(w3v, blockStart, m.size);
  PutBE(table, sourceEntry + 4, GetBE(table, sourceEntry + 4, 4) - halves, 4);
  // An entry that starts at the block itself keeps its offset, as the following data moves up to
  // that place.
  ShiftEntries(table, -m.size, [&](int64_t off) { return off > blockStart; });
  const int64_t next = destEntry + kEntry < kTableSize ? U32(table, destEntry + kEntry) : kNoNext;
  const int64_t newLength = length - m.size;
  // The place is where the next voice starts after the cut; without a usable next entry it is the
  // end of the shortened file.
  m.insertAt = next == kNoNext || next > newLength ? newLength : next;
  InsertIntoFile(w3v, m.insertAt, block, m.size);
  PutBE(table, destEntry + 4, GetBE(table, destEntry + 4, 4) + halves, 4);
  ShiftEntries(table, m.size, [&](int64_t off) { return off >= m.insertAt && off != kNoNext; });
  {
    std::fstream f(w3v, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(kTableAt);
    f.write(reinterpret_cast<const char*>(table.span().data()), kTableSize);
    if (!f) throw Error(err::kFileNotFound, "cannot write the wave table of " + w3v, "MoveMotifBlock");
  }
  FixW2vVoiceFlags(w3v);
  return m;
}

}  // namespace velunor::dispatch
