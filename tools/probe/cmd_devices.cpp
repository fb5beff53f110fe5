// Block-layer subcommands: raw blocks of an image or device, and the detected family of a medium.
#include <cstdio>
#include <iostream>
#include <string>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/diskcopy.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"

namespace {

// An image file path becomes a virtual-drive path of its absolute name; device and braced paths stay as
// they are.
std::string BlockPathOf(const std::string& arg) {
  // The braces mark the virtual-drive form: disk.img in /tmp becomes {/tmp/disk.img}.
  if (velunor::KindOfBlockPath(arg) == velunor::BlockPathKind::PcFile) return "{" + probe::PcPath(arg) + "}";
  return arg;
}

// The most blocks one dump reads (512 MB).
constexpr int32_t kMaxDumpBlocks = 1 << 20;

int Blocks(const probe::Args& a) {
  // The option is taken out first, so it may stand anywhere and the other three arguments keep
  // their order.
  bool raw = false;
  probe::Args rest;
  for (const auto& s : a) {
    if (s == "--raw") raw = true;
    else rest.push_back(s);
  }
  int32_t start = 0, count = 0;
  if (rest.size() != 3 || !probe::ParseCount(rest[1], start) || !probe::ParseCount(rest[2], count))
    return probe::Fail("usage: blocks IMAGE START COUNT [--raw]");
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  const std::string path = BlockPathOf(rest[0]);
  // The range is checked against the medium before memory is set aside for it.
  const double total = velunor::GetBlockCount(asker, path);
  // The sum is made in double because start plus count can exceed 32 bits. The message names the
  // last block asked for: start 10 and count 5 read blocks 10 to 14.
  if (static_cast<double>(start) + count > total)
    return probe::Fail("blocks " + rest[1] + " to " + std::to_string(static_cast<int64_t>(start) + count - 1) +
                       " lie beyond the " + std::to_string(static_cast<int64_t>(total)) + " blocks of " + rest[0]);
  // Also checked before the read, so a large medium cannot lead to a buffer above the limit.
  if (count > kMaxDumpBlocks)
    return probe::Fail("at most " + std::to_string(kMaxDumpBlocks) + " blocks at a time, not " + rest[2]);
  velunor::ByteBuffer buf;
  if (velunor::ReadSCSIBlocks(asker, path, start, count, buf, velunor::kNoStatusDisplay) != velunor::kDone)
    return probe::Fail("read of " + rest[2] + " blocks from block " + rest[1] + " failed");
  if (raw) {
    // Raw output carries the bytes alone, with no offsets or line ends, so it can be piped into a
    // file.
    std::fwrite(buf.data(), 1, buf.size(), stdout);
    return 0;
  }
  char line[128];
  for (size_t off = 0; off < buf.size(); off += 16) {
    // The offset counts from the start of the medium, not of the dump: with start 2 the first row
    // shows 00000400. It is widened before the multiplication, and n keeps the write position for
    // the bytes that follow.
    int n = std::snprintf(line, sizeof line, "%08zx ", static_cast<size_t>(start) * 512 + off);
    std::string ascii;
    for (size_t i = 0; i < 16 && off + i < buf.size(); ++i) {
      const uint8_t b = buf[static_cast<int64_t>(off + i)];
      n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %02x", b);
      // Bytes 32 to 126 are shown as they are and all others as a dot, so control bytes cannot
      // disturb the terminal.
      ascii += (b >= 32 && b < 127) ? static_cast<char>(b) : '.';
    }
    std::cout << line << "  " << ascii << "\n";
  }
  return 0;
}

int Family(const probe::Args& a) {
  if (a.size() != 1) return probe::Fail("usage: family IMAGE-OR-PATH");
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  // The argument gets the same path form as in the other commands here, so an image file and a
  // device go through one detection call.
  const int32_t code = velunor::GetPathDeviceFamily(asker, BlockPathOf(a[0]));
  std::cout << "{\"family\":" << code << ",\"name\":" << probe::JsonString(velunor::FamilyName(code)) << "}\n";
  return 0;
}

int CopyImage(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: copy-image SOURCE IMAGE");
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  const std::string source = BlockPathOf(a[0]);
  int32_t s = 0, e = 0;
  const int32_t blocks = velunor::GetCopyBlockCount(asker, source, s, e);
  // Stops before the copy, so no image is begun for a source without blocks.
  if (blocks <= 0) return probe::Fail("the source reports no blocks");
  // The source is given twice: in block-path form for reading and, as the last argument, as the
  // user typed it.
  const auto r = velunor::CopyBlocksToImage(asker, asker.prompter().IsInteractive(), source, probe::PcPath(a[1]),
                                            blocks, a[0]);
  std::cout << "{\"blocks\":" << r.blocks << ",\"readErrors\":" << (r.readErrors ? "true" : "false")
            << ",\"files\":[";
  for (size_t i = 0; i < r.files.size(); ++i) std::cout << (i ? "," : "") << probe::JsonString(r.files[i]);
  std::cout << "]}\n";
  // The exit code follows whether the image was kept, not whether reads failed: a kept copy with
  // bad blocks ends with 0 and shows readErrors true.
  return r.kept ? 0 : 1;
}

}  // namespace

VELUNOR_PROBE_COMMAND("copy-image", "SOURCE IMAGE -- copies every block of SOURCE (device or image) into IMAGE",
                      CopyImage);
VELUNOR_PROBE_COMMAND("blocks", "IMAGE START COUNT [--raw] -- hex dump (or the raw bytes) of COUNT 512-byte blocks",
                      Blocks);
VELUNOR_PROBE_COMMAND("family", "IMAGE-OR-PATH -- the detected sampler family as JSON {family, name}", Family);
