/*
 * Puts an edited mono or stereo WAV back into the Akai sample slots it came from. The channels are
 * split, each becomes a Planned run of whole blocks built over what the medium holds now, and the
 * directory is read as well, so a failed check or read throws before the first write. Then each
 * part is written and its directory entry updated in memory; the directory itself goes out last.
 */
#include "directory/preview_writeback.h"

#include <filesystem>
#include <vector>

#include "devices/blocks.h"
#include "directory/preview_read.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/question.h"

namespace velunor {

namespace {

using preview_io::kAkaiHeader;
using preview_io::kBlock;
using preview_io::ReadAtBlock;

constexpr int64_t kDirectoryBlocks = 24;
constexpr int64_t kEntry = 24;

void WriteBlocks(Asker& asker, const std::string& path, int64_t block, const ByteBuffer& data) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    std::string target = path;
    if (!SaveFile(asker, target, data, block * kBlock, true))
      throw Error(err::kFileNotFound, "Cannot write to " + path);
    return;
  }
  // The division drops any remainder, so data must be a whole number of blocks, as Plan and the
  // directory read make it.
  const auto count = static_cast<int32_t>(data.size() / kBlock);
  if (WriteSCSIBlocks(asker, path, static_cast<int32_t>(block), count, data, kNoStatusDisplay) != kDone)
    throw Error(err::kFileNotFound, "Cannot write the sample to " + path);
}

struct Planned {
  int64_t location = 0;
  ByteBuffer blocks;  // header, data and the bytes that followed them in the last block
  int64_t bytes = 0;  // header + data
};

Planned Plan(Asker& asker, const std::string& path, int64_t location, const ByteBuffer& data, int32_t loopStart,
             int32_t loopEnd) {
  Planned p;
  p.location = location;
  const ByteBuffer head = ReadAtBlock(asker, path, location, 0, kAkaiHeader);
  // The room is worked out from the old frame count at two bytes a frame, rounded up to blocks, so
  // an edit may grow into the slack of the last block. A shorter edit lowers that count, and with
  // it the room for the next one.
  const int64_t held = (kAkaiHeader + int64_t{GetDWordLE(head, 26)} * 2 + kBlock - 1) / kBlock;
  p.bytes = kAkaiHeader + static_cast<int64_t>(data.size());
  const int64_t need = (p.bytes + kBlock - 1) / kBlock;
  if (need > held)
    ThrowFormat("The edited sample is longer than the space it holds on the disk; it was not written back");
  p.blocks = ReadAtBlock(asker, path, location, 0, need * kBlock);
  ByteBuffer h = head;
  const bool loop = loopEnd > loopStart && loopEnd > 0;
  h[16] = loop ? 1 : 0;
  h[19] = loop ? 0 : 2;
  PutLE(h, 26, static_cast<int64_t>(data.size() / 2));
  PutLE(h, 38, loop ? loopEnd : 0);
  // A loop from 100 to 500 is stored as its end, 500, at 38 and its length, 400, at 44.
  PutLE(h, 44, loop ? loopEnd - loopStart : 0);
  p.blocks.Write(0, h.span());
  p.blocks.Write(kAkaiHeader, data.span());
  return p;
}

}  // namespace

void WriteBackAkaiSample(Asker& asker, const PreviewRequest& rq, const std::string& editedWav,
                         const AkaiSampleDirectory& dir) {
  ByteBuffer image;
  if (LoadFile(asker, editedWav, image) != 0) throw Error(err::kFileNotFound, "Cannot read " + editedWav);
  PreviewSound edited = ReadPreviewImage(image);
  const bool stereo = rq.rightLocation >= 0;
  ByteBuffer left = edited.pcm, right;
  if (stereo) {
    if (edited.channels != 2) ThrowFormat("The edited sample is no longer stereo; it was not written back");
    // left goes in holding both channels interleaved and must come out as the left one alone,
    // since Plan takes its frame count from the size.
    UninterleaveStereo(left, right, 0);
  } else if (edited.channels != 1) {
    ThrowFormat("The edited sample is no longer mono; it was not written back");
  }
  // Every part is planned (and checked) before anything is written.
  std::vector<Planned> parts;
  parts.push_back(Plan(asker, rq.path, static_cast<int64_t>(rq.location), left, edited.loopStart, edited.loopEnd));
  if (stereo)
    parts.push_back(Plan(asker, rq.path, static_cast<int64_t>(rq.rightLocation), right, edited.loopStart, edited.loopEnd));
  ByteBuffer entries;
  if (dir.block >= 0) entries = ReadAtBlock(asker, rq.path, dir.block, 0, kDirectoryBlocks * kBlock);
  for (const Planned& p : parts) {
    WriteBlocks(asker, rq.path, p.location, p.blocks);
    if (entries.empty() || dir.partitionBlocks <= 0) continue;
    for (int64_t e = 0; e + kEntry <= static_cast<int64_t>(entries.size()); e += kEntry) {
      // Entries hold the start in units of 16 blocks, counted from the partition: with partitions
      // of 1000 blocks, location 2080 matches an entry holding 5.
      if (int64_t{GetWordLE(entries, e + 20)} * 16 != p.location % dir.partitionBlocks) continue;
      PutLE(entries, e + 17, p.bytes, 3);
      break;
    }
  }
  if (!entries.empty()) WriteBlocks(asker, rq.path, dir.block, entries);
}

}  // namespace velunor
