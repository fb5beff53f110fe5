/*
 * Walks the records of an MPC program image and writes each sample record as a file in the target
 * format, or into a bank. Two callbacks share one pass object: the first settles the option word,
 * the second reads that word and does the conversion, so it must run after the first. For each
 * sample the body parses the header, settles the target name, records a table row, converts the
 * data and writes it, splitting stereo into two outputs where the target needs that. The
 * registration at the end connects this to the extractor table and gathers the image itself when
 * the source is only a file.
 */
#include "formats/akai/mpc_extract.h"

#include <algorithm>

#include "formats/akai/mpc_read.h"

#include "foundation/foundation_options.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "samples/reader.h"
#include "samples/writer.h"

namespace velunor::akai {

using namespace xutil;


int32_t ExtractMPCSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                          SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
  ExtractPass pass(asker, mode, dest, table, target, opts);
  // The program's name, as the caller left it in row 0.
  pass.shown = table.Get(0, 0);
  ExtractSteps steps;
  steps.settle = [&](ExtractPass&) {
    // A SoundFont takes the stereo halves apart; a bank keeps the flags with code 3.
    pass.word = opts.isText ? 0 : opts.value;
    if (target == ft::kSoundFont) pass.word |= ExtractFlags::kSeparateStereoBit;
    // Only the low byte, the code, is replaced; the flags above it stay. For example 0x2006
    // becomes 0x2003.
    if (pass.bank) pass.word = (pass.word & ~0xFF) | 3;
  };
  steps.body = [&](ExtractPass&) -> int32_t {
    const int32_t checkMode = GetOverwriteMode(opts);
    const int32_t post = pass.remap.post;
    const bool mp3 = pass.remap.mp3;
    const int32_t word = pass.word;
    const bool bank = pass.bank;
    const int32_t code = pass.code();
    // Decides whether a stereo sample becomes two mono ones, by name code, by target format or by
    // the user's flag.
    const bool split = code == 6 || code == 2 || code == 8 || target == ft::kEnsoniqEfe ||
                       target == ft::kPulsarSample || pass.flags().separateStereo;
    const bool mac = CurrentOptions<FoundationOptions>().macNameLengths;
    const std::string& program = pass.shown;
    BankTarget& bt = pass.bt;
    std::string& ext = pass.ext;
    int32_t& result = pass.result;
    int32_t counter = 0;
    GetNextFantomSampleNumber(dest, counter, code, opts.fantom);
    UsedNames used;
    ByteBuffer& bankHeaders = pass.bankHeaders;
    // Sample data in a bank follows its header; the position moves on with each sample written.
    int32_t bankPos = static_cast<int32_t>(bt.headerLength);
    int32_t last = 0;
    size_t row = 0;
    // Counts sample records, while row counts table rows. They drift apart when a stereo sample is
    // split, since its halves take two rows under one index.
    int32_t index = -1;
    int64_t pos = 0;
    // Find the first sample record.
    while (pos < static_cast<int64_t>(image.size())) {
      MPCRecord rec = ReadMPCRecord(image, pos);
      // Leaves pos on the sample record itself, so the main loop reads it again as its first.
      if (rec.tag == "MPCS") break;
      pos = rec.next;
    }
    // Fewer than 8 bytes left cannot hold a record head, so they end the loop here instead of
    // making ReadMPCRecord throw.
    while (pos + 8 <= static_cast<int64_t>(image.size())) {
      MPCRecord rec = ReadMPCRecord(image, pos);
      pos = rec.next;
      if (rec.tag != "MPCS") continue;
      ++index;
      std::string name = rec.name;
      // Images read from a disk carry names ending in .snd, those gathered from a folder do not;
      // taking the stem makes both alike.
      name = StemOf(name);
      SetStatusText(asker, "Translating MPC Program \"" + program + "\"\r\nConverting Sample:\"" + name + "\"...");
      ByteBuffer data = image.Slice(rec.dataOffset, rec.dataSize);
      SampleInfo r;
      int32_t sourceType;
      // The data decides, not the name, because the disk reader names a WAV sample .snd too. The
      // 12 skips the RIFF tag, the size and the WAVE tag.
      if (data.size() >= 4 && data.Slice(0, 4).ToString() == "RIFF") {
        sourceType = ft::kWav;
        ParseSampleHeader(data, r, sourceType, 12);
      } else {
        sourceType = ft::kAkaiMpcSample;
        ParseSampleHeader(data, r, sourceType, 0);
      }
      std::string path;
      int32_t answer = BuildTargetSampleName(pass.asker(), path, name, dest, program, target, checkMode, code, mac,
                                             split, r, counter, ext, used, &last);
      if (answer == tfc::kCancel) break;
      // The row is filled before the answer is looked at, so a sample whose file is not written
      // still has its name and path in the table.
      table.SetPath(row, bank ? bt.path : path);
      table.SetName(row, name);
      table.SetNumber(row, index);
      ++row;
      if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
      if (target == ft::kAif || target == ft::kTritonSample || IsKurzweilFile(target) ||
          target == ft::kEnsoniqEfe)
        r.Interleave = 2;
      ByteBuffer left, right;
      TakeSampleData(sourceType, target, data, left, right, r, split);
      int32_t type = target, flavour = 0;
      GetHeaderFlavour(type, code, flavour);
      // Taken before Channels is set to 1 below, because the right half is written later on the
      // strength of it.
      const bool stereoSplit = split && r.Channels == 2;
      if (stereoSplit) {
        // Both halves share these mono figures: 400 bytes of 16-bit stereo with 4-byte frames
        // become 200 bytes with 2-byte frames.
        r.DataSize /= 2;
        r.Channels = 1;
        r.FrameSize /= 2;
      }
      auto write = [&](const std::string& p, ByteBuffer d, SampleInfo rr) {
        RunWithDiskRetry(pass.asker(), dest, [&] {
          // The copies are made inside the retried step, so a second attempt starts from unchanged
          // data and header values.
          ByteBuffer dd = d, chunk;
          SampleInfo x = rr;
          if (bank) {
            WriteSampleHeader(bankHeaders, chunk, 2, x, type, flavour);
            // A local copy, so bankPos moves only after the data were written and a retry starts
            // at the same place.
            int32_t at = bankPos;
            WriteSampleData(asker, bt.path, bt.file, x, bankHeaders, dd, chunk, type, at, word);
            bankPos = at;
          } else {
            ByteBuffer header;
            WriteSampleHeader(header, chunk, 2, x, type, flavour);
            // The data go to the temporary path and Commit comes last, so an attempt that throws
            // never commits.
            SampleFileOutput o(p);
            int32_t marker = post;
            WriteSampleData(asker, o.tempPath(), o.file(), x, header, dd, chunk, type, marker, word);
            o.Commit();
          }
        });
      };
      write(path, left, r);
      if (stereoSplit) {
        // Swaps the two-character side mark: PIANO-L gives PIANO-R.
        std::string rname = name.size() >= 2 ? name.substr(0, name.size() - 2) + "-R" : name + "-R";
        std::string rpath;
        int32_t a2 = tfc::kWrite;
        if (code == 6 && !bank) {
          // A numbered name holds no "-L": the right half takes the next number.
          std::string n2 = rname;
          SampleInfo rr0 = r;
          a2 = BuildTargetSampleName(pass.asker(), rpath, n2, dest, program, target, checkMode, code, mac, false,
                                     rr0, counter, ext, used, &last);
        } else {
          // Only the file name is changed, so a folder with -L in its name stays as it is. If the
          // name holds no -L, the next line appends -R to keep the right half from overwriting the
          // left.
          rpath = FolderOf(path) + ReplaceText(FileNameOf(path), "-L", "-R");
          if (rpath == path) rpath = FolderOf(path) + StemOf(path) + "-R" + ext;
          a2 = bank ? tfc::kWrite : ClaimTargetFile(pass.asker(), rpath, ext, checkMode, last);
        }
        table.SetPath(row, bank ? bt.path : rpath);
        table.SetName(row, rname);
        table.SetNumber(row, index);
        ++row;
        if (a2 == tfc::kCancel) break;
        SampleInfo rr = r;
        rr.Name = rname;
        if (a2 == tfc::kWrite || a2 == tfc::kYesToAll) write(rpath, right, rr);
      }
      if (!bank) {
        std::string p = table.Get(row - 1, 0);
        ConvertSampleToMP3(asker, p, mp3);
        table.SetPath(row - 1, p);
      }
      result = kExtractWritten;
    }
    return result;
  };
  // The callbacks hold references to locals of this function, so they have to run before it
  // returns.
  return RunExtractorFrame(pass, steps);
}

void RegisterMpcExtractors() {
  RegisterExtractor(ft::kAkaiMpcProgram, "MPC", [](Asker& asker, const ExtractSource& src, int32_t mode,
                                                   std::string& dest,
                                   SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
    // ExtractMPCSamples takes the program's name from this cell, so an empty one is filled from
    // the file name: DRUMS.pgm gives DRUMS.
    if (table.Get(0, 0).empty()) table.Set(0, 0, StemOf(src.path));
    if (src.image) return ExtractMPCSamples(asker, *src.image, mode, dest, table, target, opts);
    // A program file: gathered here with the samples beside it.
    ByteBuffer image;
    ReadMPCProgram(asker, src.path, image);
    return ExtractMPCSamples(asker, image, mode, dest, table, target, opts);
  });
}

}  // namespace velunor::akai
