/*
 * Turns the sample objects of one Kurzweil file image into sample files or bank entries of a
 * chosen target. ExtractKurzweilSamples strips a name block and checks the PRAM mark, then
 * ExtractFile gives the extraction frame two steps: one gathers the object positions, the other
 * converts the samples one by one. Each sample passes from channel headers to data block, name,
 * file path, record, channel parts and target shaping, and ends at the writer. Used names, the
 * running number and the last overwrite answer carry over from sample to sample, so object order
 * affects names and numbers.
 */
#include "formats/kurzweil/krz_extract.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "formats/kurzweil/krz_file.h"
#include "formats/kurzweil/krz_read.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/bidiloop.h"
#include "samples/extract.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "samples/extract_write.h"
#include "samples/fileio.h"
#include "samples/stereopair.h"
#include "samples/writer.h"

namespace velunor::kurzweil {

using namespace xutil;

namespace {

// One channel header of a sample object, its positions in words from the sample data start.
struct Channel {
  // Byte position of this header in the image, kept because the sample rate is later read relative
  // to it.
  int64_t header = 0;
  // root is a key number and fine an amount in cents that is taken off it. In flags, the bit 0x80
  // switches the loop off and the bit of value 2 makes it run back and forth.
  int32_t root = 0, flags = 0, fine = 0;
  // Counted in 16-bit words, so a byte position is the data base plus twice the value. The block
  // bounds allow for an alt that lies below start or above end.
  int64_t start = 0, alt = 0, loopStart = 0, end = 0;
  uint32_t period = 0;
};

// The fields are big-endian, and the last one read ends at h + 32, where the second header of a
// stereo object begins.
Channel ReadChannel(const ByteBuffer& img, int64_t h) {
  Channel c;
  c.header = h;
  c.root = img[h];
  c.flags = img[h + 1];
  c.fine = GetIntBE(img, h + 4);
  c.start = GetDWordBE(img, h + 8);
  c.alt = GetDWordBE(img, h + 12);
  c.loopStart = GetDWordBE(img, h + 16);
  c.end = GetDWordBE(img, h + 20);
  c.period = GetDWordBE(img, h + 28);
  return c;
}

// The first channel header of a sample object.
int64_t FirstChannel(const ByteBuffer& img, int64_t object) { return ObjectBody(img, object) + 12; }

// The sample objects in file order; an object that would not move the walk on, or one that runs past the
// file, ends the walk with a log line.
std::vector<int64_t> SampleObjects(const ByteBuffer& img) {
  std::vector<int64_t> found;
  // The sample words begin where the objects end, so this bound also keeps the walk out of the
  // sample data.
  const int64_t end = ObjectEnd(img);
  int64_t at = kFirstObject;
  while (at + 5 < end) {
    // The type, ID, body offset and name all lie in an object's first 28 bytes (the name is 18
    // bytes at +10), so a shorter remainder cannot be read as an object.
    if (!img.Contains(at, 28)) {
      WriteLog("Kurzweil file: the object at " + std::to_string(at) + " lies past the file end; the walk stops");
      break;
    }
    // Lengths are stored negated, so a stored zero or positive value comes out as 0 or less. Going
    // on from there would repeat the same object for ever or walk backwards.
    const int64_t len = ObjectLength(img, at);
    if (len <= 0) {
      WriteLog("Kurzweil file: the object at " + std::to_string(at) + " has length " + std::to_string(len) +
               "; the walk stops");
      break;
    }
    if (ObjectType(img, at) == kSample) found.push_back(at);
    at += len;
  }
  // Objects found before a stop are kept, so a file damaged further on still yields its earlier
  // samples.
  return found;
}

bool EndsInSide(const std::string& name) { return name.ends_with("-L") || name.ends_with("-R"); }

// Where a sample object's data lie: its block start and frame count, and the byte positions of its first
// and (stereo) second channel's data.
struct KrzBlock {
  // blockStart is in words from the data start, while pos1 and pos2 are bytes from the image
  // start. frames is the length of one channel and is applied to both; pos2 is 0 for a mono sample
  // and means nothing there.
  int64_t blockStart, frames, pos1, pos2;
};

// The data block: from one word past the data below it to the end word.
KrzBlock DataBlockOf(const ByteBuffer& img, int64_t dataBase, const Channel& first,
                     const std::optional<Channel>& second) {
  // The lowest of the three positions is used, so that the search for the data below cannot take
  // this channel's own end for a neighbour's.
  const int64_t low = std::min({first.start, first.alt, first.end});
  const int64_t blockStart = GetKurzweilSampleStart(img, low);
  const int64_t blockEnd = std::max(first.end, first.alt);
  // The end word belongs to the block, hence the + 1. With another sample ending at word 999, a
  // start of 1010 and an end of 1999, the block starts at 1000, holds 1000 frames and begins 2000
  // bytes after the data base.
  const int64_t frames = blockEnd - blockStart + 1;
  const int64_t pos1 = dataBase + 2 * blockStart;
  const int64_t pos2 = second ? dataBase + 2 * GetKurzweilSampleStart(img, std::min(second->start, second->alt)) : 0;
  return {blockStart, frames, pos1, pos2};
}

// The file path; for the named paths also base (the path without side and extension), which marks the
// paths the existing-file check applies to.
std::string KrzSamplePath(const SamplePathRules& k, const std::string& name, int32_t id, int32_t running,
                          int32_t channels, bool halves, int32_t& fantom, std::string& base) {
  // A non-empty answer is final. base then stays empty, which later lets the file be written
  // without a question.
  std::string path = k.Numbered(name, running, channels, fantom);
  if (!path.empty()) {
    // a bank, temporary or numbered file
  } else if (k.code == 11) {
    // This name has a fixed width of 12 characters, cut or filled with spaces before it is made
    // legal. base stays empty here as well.
    std::string n12 = name.substr(0, std::min<size_t>(12, name.size()));
    n12.resize(12, ' ');
    path = SafeChildPath(k.folder, MakeLegalName(n12)) + k.ext;
  } else {
    const std::string legal =
        k.code == 2 || k.code == 8 ? TrimUnderscores(Trim(MakeDosFileName(name))) : Trim(MakeLegalName(name));
    // A name with nothing legal left in it falls back on the source name and the object ID, such
    // as "Kurzweil 12". base carries no side, so the right half can add its own "-R" to the same
    // stem.
    base = SafeChildPath(k.folder, legal.empty() ? k.sourceName + " " + std::to_string(id) : legal);
    path = base + (halves ? "-L" : "") + k.ext;
  }
  return path;
}

// The existing-file check of a sample's path: only the named paths (base set) are checked, and after Yes to
// All or Skip All the running answer stands without asking.
int32_t ClaimKrzPath(Asker& asker, const std::string& base, std::string& path, const std::string& ext,
                     int32_t namedFlags, int32_t& last) {
  if (base.empty()) return tfc::kWrite;
  return ClaimSampleFile(asker, path, ext, namedFlags, last);
}

// The file of a separate right half and the answer of its existing-file check (a bank, temporary or
// numbered file is written without asking).
int32_t KrzRightFile(Asker& asker, const SamplePathRules& k, const std::string& path, const std::string& base,
                     int32_t namedFlags, int32_t& last, int32_t& fantom, std::string& file) {
  // The order matches the left half's path: bank first, then temporary, then numbered files. Only
  // the last branch can meet a file that already exists under a chosen name.
  if (k.bank) {
    file = k.bt.path;
  } else if (k.temps) {
    file = GetTempFile();
  } else if (k.code == 6) {
    // The counter is shared with the left halves, so stepping it first gives the right half the
    // next free number.
    file = k.folder + ZeroPad(++fantom, 4) + k.ext;
  } else {
    // Without a base the stem is the left path less its extension, which relies on path still
    // ending in k.ext.
    file = (base.empty() ? path.substr(0, path.size() - k.ext.size()) : base) + "-R" + k.ext;
    return ClaimTargetFile(asker, file, k.ext, k.code == 2 || k.code == 8 ? 1408 : namedFlags, last);
  }
  return tfc::kWrite;
}

// The record: rate, pitch (the recorded key less the fine tuning) and loop. Returns whether it loops.
bool KrzRecord(const ByteBuffer& img, const Channel& first, const std::string& name, int32_t channels,
               const KrzBlock& b, int32_t code, SampleInfo& r) {
  const int64_t frames = b.frames;
  r.Name = name;
  r.Bits = 16;
  // The rate reader expects an object body and looks 40 bytes into it. Header less 12 makes that
  // land on this header's own period at +28, and this holds for a second channel's header too.
  r.SampleRate = GetKurzweilSampleRate(img, first.header - 12);
  r.Channels = static_cast<uint8_t>(channels);
  r.FrameSize = 2 * r.Channels;
  // Key and fine tuning are joined in cents and split again: root 60 with fine 25 gives 5975, so
  // key 59 and a fine tune of 75. Whatever the clamp of the key cuts off stays in FineTune.
  const int32_t tuning = first.root * 100 - first.fine;
  r.RootKey = static_cast<uint8_t>(std::clamp(tuning / 100, 0, 127));
  r.FineTune = tuning - 100 * r.RootKey;
  if (code == 11) MoveRateIntoPitch(r);
  r.SS = 0;
  r.SE = static_cast<int32_t>(frames);  // the frame count: the writer keeps the loop end below it
  // Loop points are made relative to the block, not to the sample start. With a block start of
  // 1000, a loop start of 1500 and an end of 1999 they become 500 and 999.
  const int64_t ls = first.loopStart - b.blockStart, le = first.end - b.blockStart;
  // A loop start outside the block or a loop of no length counts as no loop, so damaged loop
  // points do not cost the sample itself.
  const bool looped = !(first.flags & 0x80) && ls >= 0 && ls < frames && le < frames && ls != le;
  if (looped) {
    r.numLoops = 1;
    r.LoopType = loopmode::kForward;
    r.LS = static_cast<int32_t>(std::clamp<int64_t>(ls, 0, frames - 1));
    r.LE = static_cast<int32_t>(std::clamp<int64_t>(le, r.LS + 1, frames - 1));
  } else {
    // The loop fields still span the whole sample, from the first frame to the last, while
    // numLoops is left unset by this function.
    r.LS = 0;
    r.LE = r.SE - 1;
  }
  return looped;
}

// The data, little-endian for the mirror: one interleaved (or, for the MPC, joined) stereo part, or one
// part per channel where the halves are separate.
std::vector<ByteBuffer> KrzParts(const ByteBuffer& img, const KrzBlock& b, bool second, int32_t channels, bool halves,
                                 int32_t target) {
  // The caller must have checked that both slices lie inside the image and that frames is at least
  // 1. The second channel takes the first one's length, so both halves come out equally long.
  ByteBuffer left = img.Slice(b.pos1, 2 * b.frames), right;
  SwapSampleBytes(left, 16);
  if (second) {
    right = img.Slice(b.pos2, 2 * b.frames);
    SwapSampleBytes(right, 16);
  }
  std::vector<ByteBuffer> parts;
  if (channels == 2 && !halves) {
    if (target == ft::kAkaiMpcSample) {
      // For this target the whole left channel is followed by the whole right one; the other
      // joined targets alternate the frames of the two.
      left.append(right);
    } else {
      InterleaveStereo(left, right);
    }
    parts.push_back(std::move(left));
  } else {
    parts.push_back(std::move(left));
    // The order is fixed: index 0 is the left half and index 1 the right, and the write loop names
    // the files by it.
    if (halves) parts.push_back(std::move(right));
  }
  return parts;
}

// Each part as the target stores it: a back-and-forth loop unfolded (or kept as such), the target's byte
// order, the SoundFont's zero tail. Returns the record of the last part.
SampleInfo ShapeKrzParts(std::vector<ByteBuffer>& parts, const SampleInfo& r, bool backForth, int32_t word,
                         int32_t target, bool bigEndian) {
  SampleInfo rec = r;
  for (ByteBuffer& d : parts) {
    // Each part starts from the untouched record. Unfolding lengthens the loop, so carrying the
    // first half's changed points into the second would unfold it wrongly.
    rec = r;
    if (backForth && !(word & xopt::kKeepBackForth) && target != ft::kAkaiMpcSample) {
      // The call takes the loop end as the position after the last loop frame, so LE goes in plus
      // 1 and comes back less 1.
      int64_t a = r.LS, b = int64_t{r.LE} + 1, e = r.SE - 1, size = 0;
      CreateBiDirectionalLoop(d, a, b, e, size, rec.Channels, 16);
      rec.LS = static_cast<int32_t>(a);
      rec.LE = static_cast<int32_t>(b - 1);
      // The frame count comes from the grown data. It must be taken before the zero tail is added,
      // or the tail would count as sound.
      rec.SE = static_cast<int32_t>(static_cast<int64_t>(d.size()) / rec.FrameSize);
    } else if (backForth) {
      rec.LoopType = loopmode::kBackForth;
    }
    if (bigEndian) SwapSampleBytes(d, 16);
    // 92 bytes are 46 zero frames of 16-bit mono, the gap the SoundFont format asks for after each
    // sample.
    if (target == ft::kSoundFont) d.append(ByteBuffer(92));
  }
  return rec;
}

// body works on the list that readSource fills, so the frame has to run readSource first. Both
// steps hold references to locals of this function and must not outlive the call.
int32_t ExtractFile(Asker& asker, const ByteBuffer& img, const std::string& sourceName, int32_t mode, std::string& dest,
                    SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
  std::vector<int64_t> objects;
  ExtractPass pass(asker, mode, dest, table, target, opts);
  ExtractSteps steps;
  steps.readSource = [&](ExtractPass&) {
    objects = SampleObjects(img);
    pass.shown = sourceName;
  };
  steps.body = [&](ExtractPass&) -> int32_t {
    const SampleTargetRemap& remap = pass.remap;
    const bool bank = pass.bank;
    const int32_t checkMode = GetOverwriteMode(opts);
    const int32_t word = pass.word;
    const int32_t code = pass.code();
    // These targets take stereo as two mono files, so samples named as a left and right pair are
    // left apart here. A stereo object is still written as two halves.
    const bool split = target == ft::kPulsarSample || code == 6 || code == 2 || code == 8;
    const SamplePathRules rules(pass);
    int32_t& result = pass.result;
    int32_t fantom = 0;
    GetNextFantomSampleNumber(dest, fantom, code, opts.fantom);
    const int64_t dataBase = ObjectEnd(img);
    UsedNames used;
    std::vector<std::string> partners;
    ByteBuffer& bankHeaders = pass.bankHeaders;
    int32_t bankPos = static_cast<int32_t>(pass.bt.headerLength);
    // Stepped before use, so the first sample that passes the checks gets number 0. last keeps the
    // answer that spares later files the question.
    int32_t last = 0, running = -1;
    const int64_t total = static_cast<int64_t>(objects.size());
    for (int64_t i = 0; i < total; ++i) {
      const int64_t object = objects[static_cast<size_t>(i)];
      SetStatusPercent(asker, Percent(i, total));
      if (CheckCancelPressed(asker)) {
        result = kExtractCancelled;
        break;
      }
      const int32_t id = ObjectId(img, object);
      std::string name = RTrim(ObjectName(img, object));
      auto skip = [&](const std::string& why) {
        WriteLog("Kurzweil sample " + std::to_string(id) + " \"" + name + "\": " + why + "; skipped");
      };
      try {
        // An ID has ten bits and can reach 1023. IDs from 1000 up would fall on the table rows
        // kept for right halves, where ID 0 has its right half at row 1000.
        if (id > kMaxSampleRow) {
          skip("its ID lies outside 0..999");
          continue;
        }
        const int32_t stored = KurzweilChannelCount(img, object);
        // The stored byte is the channel count less one. stored can be lower than that count, even
        // 0, when the object is too short for its headers.
        if (img[ObjectBody(img, object) + 6] + 1 > 2 || stored < 1) {
          skip("it has " + std::to_string(img[ObjectBody(img, object) + 6] + 1) + " channels");
          continue;
        }
        Channel first = ReadChannel(img, FirstChannel(img, object));
        std::optional<Channel> second;
        if (stored == 2) {
          second = ReadChannel(img, first.header + 32);
        } else if (!split) {
          const StereoPartner p = CombineStereoSamples(img, name, object, 0, partners, stereokind::kKurzweil);
          if (p.skip) continue;
          if (p.channels == 2) {
            second = ReadChannel(img, FirstChannel(img, p.header));
            // When the walk meets the "-R" sample first, the swap puts the left channel first. The
            // block, pitch and loop are then taken from the left one.
            if (name.ends_with("-R")) std::swap(first, *second);
          }
        }
        const int32_t channels = second ? 2 : 1;
        const KrzBlock block = DataBlockOf(img, dataBase, first, second);
        const int64_t frames = block.frames, pos1 = block.pos1, pos2 = block.pos2;
        // The upper limit keeps the byte size of one channel, 2 * frames, within a signed 32-bit
        // number.
        if (frames < 1 || frames > 0x3FFFFFFF) {
          skip("it holds no data");
          continue;
        }
        if (!img.Contains(pos1, 2 * frames) || (second && !img.Contains(pos2, 2 * frames))) {
          skip("its data lie past the file end");
          continue;
        }
        // The side ending is dropped only where both channels end up under one name. This has to
        // happen before the name is made unique, since the shortened name may already be taken.
        if (channels == 2 && code != 6 && code != 2 && code != 8 && EndsInSide(name))
          name.resize(name.size() - 2);
        MakeNameUnique(name, used, 0);
        used.Add(name);
        // A SoundFont is not in split, so named pairs are still joined above, but its stereo
        // samples are stored as two mono halves.
        const bool halves = channels == 2 && (split || target == ft::kSoundFont);

        // The file path; the existing-file check for the named paths (base: without side and extension).
        ++running;
        std::string base;
        std::string path = KrzSamplePath(rules, name, id, running, channels, halves, fantom, base);
        const int32_t namedFlags = code == 2 || code == 8 ? 1152 : checkMode;
        const int32_t answer = ClaimKrzPath(pass.asker(), base, path, rules.ext, namedFlags, last);
        if (answer == tfc::kCancel) break;
        const bool write = answer == tfc::kWrite || answer == tfc::kYesToAll;
        const size_t row = static_cast<size_t>(id);
        // The row is filled before the write check, so a file the user chose to keep is still
        // listed with its path and number.
        table.SetPath(row, path);
        table.SetName(row, name);
        table.SetNumber(row, running);
        if (table.cols() > 3) table.Set(row, 3, std::to_string(halves ? 2 : 1));
        if (!write) continue;
        SetStatusText(asker, "Translating \"" + sourceName + "\"; converting sample \"" + name + "\"\r\n" +
                      std::to_string(Percent(i, total)) + "%");

        SampleInfo r;
        // Separate halves are described as mono, which gives a frame size of 2 bytes; a joined
        // stereo file has 4.
        const bool looped = KrzRecord(img, first, name, halves ? 1 : channels, block, code, r);
        // The flavour is worked out on a copy, so target keeps its value for the tests that choose
        // the part layout. The byte order follows fileType instead.
        int32_t fileType = target, flavour = 0;
        GetHeaderFlavour(fileType, code, flavour);
        const bool bigEndian = fileType == ft::kAif || fileType == ft::kTritonSample;
        r.Interleave = bigEndian ? 2 : 1;
        std::vector<ByteBuffer> parts = KrzParts(img, block, second.has_value(), channels, halves, target);
        SampleInfo rec = ShapeKrzParts(parts, r, looped && (first.flags & 2), word, target, bigEndian);

        // The first file (or half), then the second half where the halves are separate.
        for (size_t half = 0; half < parts.size(); ++half) {
          std::string file = path;
          if (half == 1) {
            // The right half uses up a running number of its own, so a stereo sample written as
            // two files moves the next sample on by two.
            ++running;
            rec.Name = name + "-R";
            const int32_t ans = KrzRightFile(pass.asker(), rules, path, base, namedFlags, last, fantom, file);
            if (ans == tfc::kCancel) break;
            if (ans != tfc::kWrite && ans != tfc::kYesToAll) continue;
            const size_t rrow = row + kRightHalfRow;
            table.SetPath(rrow, file);
            table.SetName(rrow, rec.Name);
            table.SetNumber(rrow, running);
          }
          // Measured after shaping, so an unfolded loop and a zero tail are included in the size.
          rec.DataSize = static_cast<int32_t>(parts[half].size());
          WriteExtractedSample(pass.asker(), {pass.bt, bankHeaders, bankPos}, dest, file, parts[half], rec, mode,
                               fileType, flavour,
                               remap.post, word);
          result = kExtractWritten;
        }
        if (!bank) {
          // The conversion may change the path, so it gets a copy of the row's path and the result
          // is put back. Bank entries have no file of their own to convert.
          std::string pth = table.Get(row, 0);
          ConvertSampleToMP3(asker, pth, remap.mp3);
          table.SetPath(row, pth);
        }
      } catch (const Error& err) {
        // A bad format or an index out of range costs only the sample at hand. Other errors go up
        // and end the extraction.
        if (err.number() != err::kBadFormat && err.number() != err::kSubscriptOutOfRange) throw;
        skip(err.description());
      }
    }
    return result;
  };
  return RunExtractorFrame(pass, steps);
}

}  // namespace

std::string KurzweilSourceName(const ByteBuffer& block) {
  if (block.size() >= 32) {
    const std::string ext = Lower(block.Slice(8, 3).ToString());
    // The extension alone is enough for an entry whose other fields do not match. The first 8
    // bytes are then the name, without the padding.
    if (IsKurzweilFileEntry(block, 0) || ext == "krz" || ext == "k25" || ext == "k26")
      return RTrim(CutNul(block.Slice(0, 8).ToString()));
  }
  std::string s = Trim(CutNul(block.Slice(0, std::min<int64_t>(16, static_cast<int64_t>(block.size()))).ToString()));
  const size_t dot = s.rfind('.');
  // A dot in first place is no extension mark, so a name such as ".abc" is kept whole.
  if (dot != std::string::npos && dot > 0) s.resize(dot);
  return s;
}

int32_t ExtractKurzweilSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                               SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
  ByteBuffer img = image;
  // Read before anything is extracted, because a sample with ID 0 later writes its own name into
  // this row.
  std::string sourceName = table.Get(0, 1);
  // The mark at byte 0 decides whether a name block is present. Removing one from a bare file
  // would cut off its first objects.
  if (!(img.size() >= 4 && img.Slice(0, 4).ToString() == "PRAM")) {
    if (img.size() > kNameBlock) sourceName = KurzweilSourceName(img.Slice(0, kNameBlock));
    RemoveNameBlock(img);
  }
  // Checked again after the block is gone; the 32 bytes also cover the object end field at +4,
  // which the walk reads without a test.
  if (!(img.size() >= 32 && img.Slice(0, 4).ToString() == "PRAM")) {
    ShowExtractionError(asker,
                        Error(err::kBadFormat, "not a Kurzweil file (no PRAM header)", "ExtractKurzweilSamples"),
                        sourceName, ".wav");
    return kExtractNothing;
  }
  if (sourceName.empty()) sourceName = "Kurzweil";
  return ExtractFile(asker, img, sourceName, mode, dest, table, target, opts);
}

void RegisterKurzweilExtractors() {
  for (const char* e : {".krz", ".k25", ".k26"})
    RegisterExtractor(FileTypeForExtension(e), "Kurzweil",
                      [](Asker& asker, const ExtractSource& src, int32_t mode, std::string& dest,
                         SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
                        // An image already in memory is used as it stands; otherwise the file is
                        // loaded and its stem passed on through row 0 of the table.
                        if (src.image)
                          return ExtractKurzweilSamples(asker, *src.image, mode, dest, table, target, opts);
                        ByteBuffer img = sfio::LoadWhole(src.path);
                        // A split set is joined from its parts; a later part alone gives nothing.
                        if (!JoinKurzweilSplitFiles(asker, src.path, img)) return kExtractNothing;
                        table.SetName(0, StemOf(src.path));
                        return ExtractKurzweilSamples(asker, img, mode, dest, table, target, opts);
                      });
}

}  // namespace velunor::kurzweil
