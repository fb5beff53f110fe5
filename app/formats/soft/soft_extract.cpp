/*
 * Writes the samples of Unity banks and WaveFrame instruments out as single sample files of a
 * chosen target kind. Both extractors let BuildTargetSampleName settle name and path, enter them
 * in the caller's table, bring the data into the target's byte order and pass it to
 * WriteOneSampleFile. The Unity extractor runs as steps inside RunExtractorFrame, while the
 * WaveFrame one opens its target, shows errors and closes the status itself. The Unity lister and
 * extractor share one convention: an item's fileLoc is its record's position plus one.
 */
#include "formats/soft/soft_extract.h"

#include <cmath>

#include "formats/soft/waveframe_text.h"
#include "formats/soft/unitychunks.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/writer.h"

namespace velunor::soft {

using namespace xutil;

namespace {
// The items of a container: the given ones, else the lister's (none: an invalid call).
std::vector<ContainerItem> ListItems(const std::string& path, int32_t type, const std::vector<ContainerItem>* given,
                                     const ContainerLister& lister) {
  // A given list wins even when it is empty; the lister is then not called.
  if (given) return *given;
  if (!lister) throw Error(err::kInvalidCall, "no lister for the items of " + path, "ExtractSamples");
  return lister(path, type);
}
}  // namespace

namespace {
// Whether the target's sample files hold little-endian words (the other targets take big-endian ones).
bool TargetWordsAreLittleEndian(int32_t target) {
  // Callers compare this with the byte order of their source: Unity data are swapped when it is
  // true, WaveFrame data when it is false.
  return target == ft::kWav || target == ft::kFusionSample || target == ft::kPulsarSample ||
         target == ft::kSampleTankSample || IsEmuFile(target);
}

// Writes one sample file of the target's kind at path from data already in the target's byte order; a full
// disk offers its retry (asked through asker).
void WriteOneSampleFile(Asker& asker, const std::string& dest, const std::string& path, SampleInfo& r,
                        const ByteBuffer& data, int32_t target, int32_t mode, const ExtractOptions& opts) {
  // Tells the byte order of the data, 1 for little-endian and 2 for big-endian. It has to be set
  // before r is copied for the header.
  r.Interleave = TargetWordsAreLittleEndian(target) ? 1 : 2;
  int32_t type = target, flavour = 0;
  GetHeaderFlavour(type, 0, flavour);
  RunWithDiskRetry(asker, dest, [&] {
    // A retry runs this whole function again, so the data and the sample description are copied
    // inside it and each try starts from unaltered input.
    ByteBuffer header, chunk, d = data;
    SampleInfo x = r;
    WriteSampleHeader(header, chunk, mode, x, type, flavour);
    SampleFileOutput o(path);
    int32_t marker = 0;
    WriteSampleData(asker, o.tempPath(), o.file(), x, header, d, chunk, type, marker, opts.isText ? 0 : opts.value);
    // The data go to the temporary path first. An exception on the way skips the commit.
    o.Commit();
  });
}
}  // namespace

std::vector<ContainerItem> ListUnityBankSamples(const std::string& bankPath) {
  std::vector<ContainerItem> items;
  const UnityFileLists lists = WalkUnityFileLists(bankPath);
  // The name's length and text: at 4 and 8 in a DS-1 record, at 18 and 22 in a Session record.
  const int64_t lengthAt = lists.type == kUnitySession ? 18 : 4;
  for (const int64_t at : lists.records) {
    const ByteBuffer head = sfio::LoadRange(bankPath, at, 512);
    if (static_cast<int64_t>(head.size()) < lengthAt + 4)
      ThrowFormat("Unity sample record truncated at " + std::to_string(at), "ListUnityBankSamples");
    // A stored length may exceed what was loaded. It is cut to the rest of the 512 bytes, at most
    // 504 in a DS-1 record and 490 in a Session record.
    const int64_t n = std::min<int64_t>(GetDWordBE(head, lengthAt), static_cast<int64_t>(head.size()) - lengthAt - 4);
    // The position is stored plus one, and ExtractUnitySamples takes the one off again.
    items.push_back({ft::kWav, at + 1, 0, RTrim(CutNul(head.Slice(lengthAt + 4, n).ToString()))});
  }
  return items;
}

namespace {
// One Session sample-data record read as the preview reads it: mono 16-bit big-endian data at q + 62, the
// rate at q + 8, the frame count at q + 28, no loop.
void ReadSessionRecord(const ByteBuffer& rec, SampleInfo& r, int64_t& dataAt, int64_t& size, std::string& name) {
  const int64_t length = GetDWordBE(rec, 18);
  // Names are padded to an even length: 5 and 6 characters both take 6 bytes.
  const int64_t n = (length + 1) / 2 * 2;
  // Makes sure that the second length, at n + 28, can be read before it is used.
  if (n + 32 > static_cast<int64_t>(rec.size())) ThrowFormat("Unity sample name too long", "ExtractUnitySamples");
  name = RTrim(CutNul(rec.Slice(22, length).ToString()));
  // Steps over a second counted stretch, padded to even as well. A name of 5 characters and a
  // second length of 3 give 6 + 4 + 32 = 42, so the data start at 104.
  const int64_t q = n + (int64_t{GetDWordBE(rec, n + 28)} + 1) / 2 * 2 + 32;
  if (q + 62 > static_cast<int64_t>(rec.size())) ThrowFormat("Unity sample \"" + name + "\" has a head past its record", "ExtractUnitySamples");
  const int64_t rate = GetDWordBE(rec, q + 8);
  // Checked in 64 bits, so that the narrowing below cannot change the value.
  if (rate <= 0 || rate > 1000000)
    ThrowFormat("Unity sample \"" + name + "\" has no usable rate (" + std::to_string(rate) + ")", "ExtractUnitySamples");
  r.SampleRate = static_cast<int32_t>(rate);
  r.Channels = 1;
  r.Bits = 16;
  const int64_t frames = GetDWordBE(rec, q + 28);
  size = frames * 2;
  dataAt = q + 62;
  r.SS = 0;
  // Capped before the cast, since the stored count is unsigned and may exceed a signed 32-bit
  // number. 1000 frames give a last frame of 999.
  r.SE = static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX)) - 1;
  r.numLoops = 0;
  r.LS = 0;
  r.LE = r.SE - 1;
}
}  // namespace

// Rows are given out without gaps to the items that get a name. rowOfItem, when wanted, receives
// the row of each item, or -1 for one that was passed over.
int32_t ExtractUnitySamples(Asker& asker, const std::string& bankPath, int32_t mode, std::string& dest,
                            SampleNameTable& table,
                            int32_t& target, const ExtractOptions& opts, const std::vector<ContainerItem>* given,
                            std::vector<int32_t>* rowOfItem) {
  ExtractPass pass(asker, mode, dest, table, target, opts);
  pass.shown = StemOf(bankPath);
  const std::string& display = pass.shown;
  std::vector<ContainerItem> items;
  int32_t kind = 0;
  ExtractSteps steps;
  // The target stays as it was asked for, and the caller's table as it was.
  steps.remapTarget = false;
  steps.table = TableStart::Keep;
  // The steps capture locals by reference, which is sound because RunExtractorFrame is called at
  // the end of this same function. The body relies on the kind and items set here.
  steps.readSource = [&](ExtractPass&) {
    // Bank targets are not served: their samples have no file of their own to be written to.
    if (pass.bank)
      throw Error(err::kBadFormat, "Unity samples cannot be written into a bank file", "ExtractUnitySamples");
    kind = UnityBankKind(bankPath);
    items = given ? *given : ListUnityBankSamples(bankPath);
    // Sized like items before any row is given out, so that nameRow can index it by item.
    if (rowOfItem) rowOfItem->assign(items.size(), -1);
  };
  steps.body = [&](ExtractPass&) -> int32_t {
    std::string& ext = pass.ext;
    int32_t& result = pass.result;
    const int32_t checkMode = GetOverwriteMode(opts);
    int32_t counter = 0;
    UsedNames used;
    int32_t last = 0;
    size_t row = 0;
    std::error_code ec;
    const auto length = std::filesystem::file_size(bankPath, ec);
    if (ec) throw Error(err::kFileNotFound, "cannot read " + bankPath + ": " + ec.message(), "ExtractUnitySamples");
    const int64_t fileLength = static_cast<int64_t>(length);
    // The target file's name and the table row of item k, whether or not its file is then written.
    const auto nameRow = [&](size_t k, std::string& name, SampleInfo& r, std::string& path) {
      const int32_t answer = BuildTargetSampleName(pass.asker(), path, name, dest, display, target, checkMode, 0,
                                                   false, false, r, counter, ext, used, &last);
      // A cancel leaves before the table is touched; any other answer, a skip included, takes up a
      // row.
      if (answer == tfc::kCancel) return answer;
      r.Name = name;
      table.SetPath(row, path);
      table.SetName(row, name);
      table.SetNumber(row, row);
      if (rowOfItem) (*rowOfItem)[k] = static_cast<int32_t>(row);
      ++row;
      return answer;
    };
    const auto announce = [&](size_t k, const std::string& name) {
      SetStatusText(asker, "Converting Sample \"" + name + "\"");
      SetStatusPercent(asker, Percent(static_cast<int64_t>(k + 1), static_cast<int64_t>(items.size())));
    };
    // As nameRow once item k's data (up to end) are known to lie in the bank; data missing or cut short
    // skip the sample with a log line.
    const auto claim = [&](size_t k, std::string& name, SampleInfo& r, int64_t end, std::string& path) -> int32_t {
      if (end > fileLength) {
        WriteLog("Unity sample \"" + name + "\": sample data missing or truncated; skipped");
        return tfc::kSkip;
      }
      return nameRow(k, name, r, path);
    };
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k].fileType != ft::kWav) continue;
      // Back from the stored position to the offset in the file. An item that does not point into
      // the bank ends the whole extraction, unlike truncated data, which only skip one sample.
      const int64_t at = items[k].fileLoc - 1;
      if (at < 0 || at >= fileLength)
        ThrowFormat("Unity sample record position " + std::to_string(items[k].fileLoc) + " is outside the bank",
                    "ExtractUnitySamples");
      ByteBuffer rec = sfio::LoadRange(bankPath, at, 512);
      // Enough for the length fields at 4 and 18, which are read before any check that depends on
      // them.
      if (rec.size() < 26) ThrowFormat("Unity sample record truncated at " + std::to_string(at), "ExtractUnitySamples");
      SampleInfo r;
      std::string name;
      int64_t dataAt = 0, size = 0;
      if (kind == kUnitySession) {
        ReadSessionRecord(rec, r, dataAt, size, name);
        announce(k, name);
        std::string path;
        const int32_t answer = claim(k, name, r, at + dataAt + size, path);
        if (answer == tfc::kCancel) break;
        // The row is already taken at this point; only these two answers also write the file.
        if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
        r.DataSize = static_cast<int32_t>(size);
        r.FrameSize = 2;
        ByteBuffer data = sfio::LoadRange(bankPath, at + dataAt, size);
        if (TargetWordsAreLittleEndian(target)) SwapSampleBytes(data, 16);
        WriteOneSampleFile(pass.asker(), dest, path, r, data, target, mode, opts);
        result = kExtractWritten;
        continue;
      }
      const int64_t n = GetDWordBE(rec, 4);
      // The name starts at 8 and is padded so that what follows lies at an even offset: lengths 5
      // and 6 both give 14. The fields below are counted from here.
      const int64_t h = (8 + n + 1) / 2 * 2;
      // Covers the last field read from the record, the four bytes at h + 36.
      if (h + 40 > static_cast<int64_t>(rec.size())) ThrowFormat("Unity sample name too long", "ExtractUnitySamples");
      name = RTrim(CutNul(rec.Slice(8, n).ToString()));
      announce(k, name);
      r.RootKey = rec[10];
      r.SampleRate = static_cast<int32_t>(std::lround(GetDoubleBE(rec, h)));
      // Channels and bits are checked as stored (32 bits), before they are narrowed into the record.
      const int64_t channels = GetDWordBE(rec, h + 20), bits = GetDWordBE(rec, h + 24);
      if (channels < 1 || channels > 2 || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        ThrowFormat("Unity sample \"" + name + "\" has an unknown format (" + std::to_string(channels) +
                        " channels, " + std::to_string(bits) + " bits)",
                    "ExtractUnitySamples");
      r.Channels = static_cast<uint8_t>(channels);
      r.Bits = static_cast<uint8_t>(bits);
      const int64_t frames = GetDWordBE(rec, h + 28);
      const int64_t bytes = r.Bits / 8;
      // Worked out in 64 bits, where a 32-bit frame count cannot overflow it. 1000 stereo frames
      // of 16 bits give 4000 bytes.
      size = frames * bytes * r.Channels;
      std::string path;
      const int32_t answer = claim(k, name, r, at + h + 70 + size, path);
      if (answer == tfc::kCancel) break;
      if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
      r.DataSize = static_cast<int32_t>(size);
      r.FrameSize = static_cast<int32_t>(bytes * r.Channels);
      r.SS = 0;
      r.SE = static_cast<int32_t>(frames) - 1;
      r.LS = static_cast<int32_t>(GetDWordBE(rec, h + 32));
      const int32_t le = static_cast<int32_t>(GetDWordBE(rec, h + 36));
      // A loop end of 0 marks a sample without a loop. Its stored loop start is then dropped, and
      // the end is set just before the last frame.
      if (le != 0) {
        r.numLoops = 1;
        r.LoopType = loopmode::kForward;
        r.LE = le;
      } else {
        r.numLoops = 0;
        r.LS = 0;
        r.LE = r.SE - 1;
      }
      ByteBuffer data = sfio::LoadRange(bankPath, at + h + 70, size);
      // The bank's words are big-endian; the little-endian targets take them swapped.
      if (TargetWordsAreLittleEndian(target)) SwapSampleBytes(data, r.Bits);
      WriteOneSampleFile(pass.asker(), dest, path, r, data, target, mode, opts);
      result = kExtractWritten;
    }
    return result;
  };
  return RunExtractorFrame(pass, steps);
}

// Works in two stages: the sections of the text are matched to container items, then the matched
// signals are read and written. Without medium.readBlocks the second stage is left out, so only
// found is filled and the result is kExtractNothing.
int32_t ExtractWaveFrameSamples(Asker& asker, const std::string& instrumentPath, const std::string& text,
                                std::string& dest, SampleNameTable& table, int32_t& target, const ExtractOptions& opts,
                                const WaveFrameMedium& medium, const std::vector<ContainerItem>* given,
                                std::vector<ContainerItem>* found) {
  std::string ext;
  // Becomes true once the target's extension is settled; an error before that leaves the status
  // display alone at the end.
  bool status = false;
  int32_t result = kExtractNothing;
  std::vector<ContainerItem> signals;
  try {
    BankTarget bt;
    OpenBankTarget(dest, bt, table, target);
    CloseBankTarget(bt, true);
    GetTargetSampleExtension(asker, StemOf(instrumentPath), opts, target, ext);
    status = true;
    ClearSampleNameTable(table);
    std::vector<std::string> sections;
    GetWaveFrameSPSLines(text, sections);
    if (!sections.empty()) {
      std::vector<ContainerItem> items = ListItems(instrumentPath, ft::kWaveFrame, given, medium.listItems);
      for (const auto& sec : sections) {
        std::string hex = GetWaveFrameField(sec, "SigUFn");
        if (hex.empty()) continue;
        // Twelve hex digits are 48 bits, so the sum below cannot overflow a signed 64-bit number.
        if (hex.size() > 12) hex = hex.substr(hex.size() - 12);
        int64_t loc = 0;
        bool ok = true;
        for (char c : hex) {
          int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                           : -1;
          // One character that is no hex digit rejects the whole field, and the section is passed
          // over.
          if (v < 0) ok = false;
          loc = loc * 16 + (v < 0 ? 0 : v);
        }
        if (!ok) continue;
        // The field names an item by its parentLoc. The first match ends the search, so a section
        // adds at most one signal, while two sections naming the same item add it twice.
        for (const auto& it : items)
          if (it.parentLoc == loc) {
            signals.push_back(it);
            if (found) found->push_back(it);
            break;
          }
      }
    }
    if (medium.readBlocks) {
      const std::string device = GetDevicePart(instrumentPath);
      const std::string display = StemOf(instrumentPath);
      const int32_t checkMode = GetOverwriteMode(opts);
      const int32_t mode = 1;
      int32_t counter = 0, last = 0;
      UsedNames used;
      size_t row = 0;
      for (size_t k = 0; k < signals.size(); ++k) {
        ByteBuffer record = medium.readBlocks(device, signals[k].fileLoc, 0, 4096);
        // The test needs the four bytes at 36, hence the 40. A zero there means there is nothing
        // to read, and the signal is left out before the full read.
        if (record.size() < 40 || GetDWordLE(record, 36) == 0) {
          WriteLog("WaveFrame signal \"" + signals[k].name + "\" has no data unit; left out");
          continue;
        }
        WaveFrameSignal signal;
        // An error while reading one signal costs only that signal. Errors elsewhere reach the
        // outer handler and end the extraction.
        try {
          signal = ReadWaveFrameSignal(medium.readBlocks, device, signals[k].fileLoc);
        } catch (const Error& e) {
          WriteLog("WaveFrame signal \"" + signals[k].name + "\": " + e.description() + "; left out");
          continue;
        }
        SetStatusText(asker, "Converting Sample \"" + signal.name + "\"");
        SetStatusPercent(asker, Percent(static_cast<int64_t>(k + 1), static_cast<int64_t>(signals.size())));
        SampleInfo r;
        // Root key, rate and width are fixed here; the signal itself supplies only its name,
        // channels and samples.
        r.RootKey = 60;
        r.SampleRate = 44100;
        r.Channels = static_cast<uint8_t>(signal.channels);
        r.Bits = 16;
        r.FrameSize = 2 * signal.channels;
        // The division drops an incomplete last frame: 4003 bytes of stereo give 1000 frames and a
        // DataSize of 4000, to which the data are cut below.
        const int64_t frames = static_cast<int64_t>(signal.pcm.size()) / r.FrameSize;
        r.DataSize = static_cast<int32_t>(frames * r.FrameSize);
        r.SS = 0;
        r.SE = static_cast<int32_t>(frames) - 1;
        r.numLoops = 0;
        r.LE = r.SE - 1;
        std::string path, name = signal.name;
        const int32_t answer = BuildTargetSampleName(asker, path, name, dest, display, target, checkMode, 0, false,
                                                     false, r, counter, ext, used, &last);
        if (answer == tfc::kCancel) break;
        r.Name = name;
        table.SetPath(row, path);
        table.SetName(row, name);
        table.SetNumber(row, row);
        ++row;
        // The table row is filled before this test, so a signal whose file is not written is still
        // listed.
        if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
        ByteBuffer data = signal.pcm;
        data.resize(static_cast<size_t>(r.DataSize));
        // The words are little-endian; the big-endian targets take them swapped.
        if (!TargetWordsAreLittleEndian(target)) SwapSampleBytes(data, 16);
        WriteOneSampleFile(asker, dest, path, r, data, target, mode, opts);
        result = kExtractWritten;
      }
    }
  } catch (const Error& e) {
    ShowExtractionError(asker, e, StemOf(instrumentPath), ext);
    // The result goes back to nothing even when earlier signals have already been written.
    result = kExtractNothing;
  }
  if (status) ShowStatus(asker, -1);
  return result;
}

void RegisterSoftExtractors() {
  // One function serves both bank types, since ExtractUnitySamples finds the kind from the file
  // itself. No item list is passed, so it lists the bank's samples on its own.
  for (const int32_t type : {kUnityDS1, kUnitySession})
    RegisterExtractor(type, "Unity", [](Asker& asker, const ExtractSource& src, int32_t mode, std::string& dest,
                                        SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
      return ExtractUnitySamples(asker, src.path, mode, dest, table, target, opts);
    });
}

}  // namespace velunor::soft
