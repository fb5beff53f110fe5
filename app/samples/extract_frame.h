// The steps every sample extractor shares around its own walk of the source.
//
// Opening: the ACID, ReCycle and MP3 targets become WAV or AIFF with their after-steps; the bank word (a
// bank target writes with code 3); the source's own reading (its name); the bank file opened for a bank
// target; the status window with the target's extension; the sample table cleared. A bank target is
// refused there, before anything is written, when the files are the end product (see RefuseLoneBank).
// The error box and the other questions of the frame go to the pass's asker.
// Closing: the bank file put in place and its header file written; what the extractor hands back (the
// destination of a Giga extraction); the status window closed. An error
// abandons the bank file and shows the conversion error box (the result is then "nothing written"); a
// cancel abandons it too and is passed on.
//
// The extractors differ in small points of that order (where the source's name is read, what the status
// says, which part of the table is emptied); the steps they hand over say where.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "samples/extract.h"
#include "samples/extract_write.h"

namespace velunor {

// One extraction as the frame settled it, and what the body leaves for the closing.
struct ExtractPass {
  // asker: where the frame's and the body's questions go (the extractor's caller's). m: the extractor's mode
  // (2 when the files feed a translation, else they are the end product).
  ExtractPass(Asker& a, int32_t m, std::string& d, SampleTable& t, int32_t& tg, const ExtractOptions& o)
      : mode(m), dest(d), table(t), target(tg), opts(o), asker_(a) {}
  ExtractPass(const ExtractPass&) = delete;
  ExtractPass& operator=(const ExtractPass&) = delete;

  Asker& asker() const { return asker_; }

  int32_t mode;
  std::string& dest;
  SampleTable& table;
  int32_t& target;
  const ExtractOptions& opts;

  SampleTargetRemap remap;       // the after-steps of a remapped target
  bool bank = false;             // the target is a bank file (after the remapping)
  int32_t word = 0;              // the options word the body writes with (3 for a bank target)
  BankTarget bt;                 // the bank file, active for a bank target
  ByteBuffer bankHeaders;        // the headers gathered for the bank's header file
  std::string ext;               // the target's extension
  std::string shown;             // the source's name in the status window and the error box
  bool statusOpen = false;
  int32_t result = kExtractNothing;

  // Set by the body: the closing leaves the bank file as it is (closeBank), or writes no header file.
  bool closeBank = true;
  bool writeHeaders = true;

  int32_t code() const { return word & 0xFF; }
  ExtractFlags flags() const { return ExtractFlags::FromWord(word); }

 private:
  Asker& asker_;
};

// The table rows of a media extraction: sample number n (0..999) in row n, the right half of a pair that
// is written as its own file in row n + 1000.
inline constexpr int32_t kMaxSampleRow = 999;
inline constexpr int32_t kRightHalfRow = 1000;

// What decides the file of each sample of a body, settled from the pass when the body starts: the bank file
// (a bank target writes every sample into it), temporary files (the temporary-files flag, never with a
// bank), the options code and the target, the folder the files go to (the destination with its '/'), the
// source's name as shown and the target's extension.
struct SamplePathRules {
  explicit SamplePathRules(ExtractPass& pass);

  const BankTarget& bt;
  bool bank, temps;
  int32_t code, target;
  std::string folder;
  const std::string& dest;
  const std::string& sourceName;
  const std::string& ext;

  // NumberedSamplePath under these rules: the bank file, a temporary file or a numbered file; "" where the
  // extractor names the file itself.
  std::string Numbered(const std::string& name, int32_t running, int32_t channels, int32_t& fantom) const;
};

// The existing-file check of one sample's file in a body: after Yes to All every later file is written
// without asking (tfc::kWrite); after Skip All every later file that exists is skipped without asking, and one
// that does not is still written; otherwise ClaimTargetFile asks asker with flags.
int32_t ClaimSampleFile(Asker& asker, std::string& path, const std::string& ext, int32_t flags, int32_t& last);

// What the table holds when the body starts.
enum class TableStart : uint8_t {
  Clear,        // every row emptied (numbers "-1")
  FirstPath,    // only row 0's path emptied (the rest is the caller's)
  Keep,         // as the caller left it
};

struct ExtractSteps {
  // ACID, ReCycle and MP3 targets become WAV or AIFF (RemapSampleTarget) before anything else.
  bool remapTarget = true;
  // After the remapping, before the source is read: the extractor's own target and word rules.
  std::function<void(ExtractPass&)> settle;
  // Reading done before the bank file opens (the source's layout and name: sets pass.shown).
  std::function<void(ExtractPass&)> readSource;
  // Reading done after the bank file opened, before the status window (names taken from the bank or row 0).
  std::function<void(ExtractPass&)> named;
  // The status window; without it the target's extension and "Extracting Samples from ..." (sets pass.ext).
  std::function<void(ExtractPass&)> openStatus;
  // Steps between the status window and the table's clearing.
  std::function<void(ExtractPass&)> prepare;
  TableStart table = TableStart::Clear;
  // The walk: writes the samples and returns the result (kExtractWritten, kExtractNothing, kExtractCancelled).
  std::function<int32_t(ExtractPass&)> body;
  // After the closing (the bank in place): what the extractor hands back besides the table.
  std::function<void(ExtractPass&)> finish;
  // The name the error box gives; without it pass.shown.
  std::function<std::string(const ExtractPass&)> errorName;
};

// Runs one extraction: the opening, the body, the closing. Returns the body's result, kExtractNothing
// after an error (shown in the box), and passes a cancel on.
int32_t RunExtractorFrame(ExtractPass& pass, const ExtractSteps& steps);

}  // namespace velunor
