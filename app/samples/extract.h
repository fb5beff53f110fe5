// The shared contract of the sample extractors: the call shape, the sample name table, the options word,
// target extensions and name limits, Fantom sample numbering, bank targets, the overwrite mode and the
// table that tells which extractor serves which source.
//
// An extractor takes the asker its questions go to (its caller's), the source (a file path, or an image
// for the sources that readers assemble), the mode (1 end product, 2 for a translation), the destination
// folder (by reference), the sample name table, the target type (by reference; remapped for 229, 228, 350)
// and the options. It returns 2 when it wrote at least one sample, 1 when nothing was written (or an error
// stopped it), 3 when the user cancelled.
//
// Sample table (samples/sample_table.h), one entry per written file: its path (bank targets: the bank
// file), its name made unique within the run, its number (bank targets: the byte offset of its data in
// the bank; else the extractor's sample number) and (Giga) its channel count. Row 0 may carry input: bank
// name (path) and source name (name); the extractor empties them.
//
// Options word: samples/extract_flags.h names its code and flags (ExtractOptions::flags()). A text option
// (bank name) marks a bank extraction.
//
// Every sample file is written to a temporary file in its destination folder and renamed over the target
// only when complete (SampleFileOutput); names from the source pass MakeLegalName and never leave the
// destination folder (SafeChildPath).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/names.h"
#include "samples/extract_flags.h"
#include "samples/fantom_index.h"
#include "samples/fileio.h"
#include "samples/sample_table.h"
#include "samples/sampleinfo.h"

namespace velunor {

class Asker;

inline constexpr int32_t kExtractNothing = 1;
inline constexpr int32_t kExtractWritten = 2;
inline constexpr int32_t kExtractCancelled = 3;

namespace xopt {
inline constexpr int32_t kSeparateStereo = ExtractFlags::kSeparateStereoBit;
inline constexpr int32_t kTempFiles = ExtractFlags::kTempFilesBit;
inline constexpr int32_t kKeepBackForth = ExtractFlags::kKeepBackForthBit;
inline constexpr int32_t kGigaSplitStereo = ExtractFlags::kGigaSplitStereoBit;
inline constexpr const char* kPlaceholderExtension = ".quillfern";
}  // namespace xopt

// Results of the target-file check.
namespace tfc {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kSame = 1;
inline constexpr int32_t kCancel = 2;
inline constexpr int32_t kWrite = 6;
inline constexpr int32_t kYesToAll = 8;
inline constexpr int32_t kSkip = 9;
inline constexpr int32_t kSkipAll = 10;
}  // namespace tfc

struct ExtractOptions {
  int32_t value = 0;
  bool isText = false;
  std::string text;
  // What the index (.svd) of the destination's Fantom sample folder names, for option code 10: new files
  // take numbers above it. Empty: only the folder's own files count.
  FantomIndex fantom;

  static ExtractOptions Number(int32_t v, FantomIndex fantom = {}) {
    return ExtractOptions{v, false, {}, std::move(fantom)};
  }
  static ExtractOptions Bank(std::string name, FantomIndex fantom = {}) {
    return ExtractOptions{0, true, std::move(name), std::move(fantom)};
  }
  static ExtractOptions Flags(const ExtractFlags& f) { return Number(f.Word()); }
  int32_t code() const { return value & 0xFF; }
  // The word's flags; none for a text option.
  ExtractFlags flags() const { return isText ? ExtractFlags{} : ExtractFlags::FromWord(value); }
};

// What an extractor reads: a file, or an image that a reader assembled (the MPC program image).
struct ExtractSource {
  std::string path;
  const ByteBuffer* image = nullptr;
};

// asker: where the extractor's questions and error box go (the caller's).
using ExtractorFn = std::function<int32_t(Asker& asker, const ExtractSource& source, int32_t mode, std::string& dest,
                                          SampleNameTable& table, int32_t& target, const ExtractOptions& opts)>;

struct ExtractorEntry {
  int32_t sourceType = 0;
  std::string name;
  ExtractorFn run;
};

// The dispatch table. Format libraries add their entries in their registration functions; a second entry
// for a source type replaces the first.
void RegisterExtractor(int32_t sourceType, std::string name, ExtractorFn run);
const ExtractorEntry* FindExtractor(int32_t sourceType);
std::vector<int32_t> RegisteredExtractorTypes();

// ---- The shared steps ---------------------------------------------------------------------------------

bool IsBankSampleTarget(int32_t target);
// SampleTable::Clear.
inline void ClearSampleNameTable(SampleNameTable& table) { table.Clear(); }
// The extension of the target (and opens the asker's status window with the progress text).
void GetTargetSampleExtension(Asker& asker, const std::string& sourceName, const ExtractOptions& opts, int32_t target,
                              std::string& ext);
// The extension and progress text without opening the status window.
std::string TargetSampleExtension(const ExtractOptions& opts, int32_t target, std::string* progress = nullptr);
int32_t GetSampleNameLimit(int32_t target, int32_t optionCode, bool macLengths);
// The extension of the target type's file-type entry (".wav" for an unknown type).
std::string FileTypeExtensionOf(int32_t target);

// Names one sample and settles its path. Returns the target-file check's answer (6 write; 9, 10 skip;
// 2 cancel; 8 yes to all); paths that are numbered or bank files give 6. The caller writes only on 6 or 8.
// The overwrite question goes to asker.
int32_t BuildTargetSampleName(Asker& asker, std::string& path, std::string& name, const std::string& dest,
                              const std::string& bankName, int32_t target, int32_t checkMode, int32_t optionCode,
                              bool macLengths, bool stereoName, SampleInfo& record, int32_t& counter,
                              std::string& ext, UsedNames& used, int32_t* lastAnswer = nullptr);

// The Fantom's name of sample number n: "smplNNNN" (no extension).
std::string FantomSampleName(int32_t n);
// The number NNNN of a Fantom sample file name smplNNNN.wav or smplNNNN.aif (any case); 0 for another name.
int32_t FantomSampleFileNumber(const std::string& name);

// For option code 10 the highest Fantom sample number in use in the folder: that of any of its sample
// files (smplNNNN.wav or .aif, a stereo file holding the next number too), or one that the folder's .svd
// names (index.NamedSamples), whatever gaps lie below; else 0. The first new file is number + 1, so a new
// file never takes a number an earlier file or key entry holds. The folder is listed once.
void GetNextFantomSampleNumber(const std::string& folder, int32_t& number, int32_t optionCode,
                               const FantomIndex& index);

// The Fantom sample numbers of one folder during a run of writes into it: the folder is counted once by
// GetNextFantomSampleNumber's rule and each new file then takes the next number from memory (a stereo file
// two). When a file of the numbers to be taken has appeared since (another writer in the folder), the
// folder is counted again (the numbers taken stay taken). Forget after files of the folder were removed.
class FantomSampleNumbers {
 public:
  FantomSampleNumbers() = default;
  explicit FantomSampleNumbers(FantomIndex index) : index_(std::move(index)) {}
  explicit FantomSampleNumbers(std::string folder, FantomIndex index = {})
      : folder_(std::move(folder)), index_(std::move(index)) {}
  // A new folder; nothing is known about it yet.
  void SetFolder(std::string folder);
  const std::string& folder() const { return folder_; }
  // The NNNN of the file "smplNNNN.wav" for a new file of the given channels; its numbers count as taken.
  int32_t Take(int32_t channels);
  void Forget() { last_ = -1; }
  // Numbers up to n count as taken, also while their files are not written yet.
  void TakenUpTo(int32_t n) { floor_ = std::max(floor_, n); }

 private:
  std::string folder_;
  FantomIndex index_;  // what the folder's .svd names
  int32_t last_ = -1;  // the last number taken or counted; -1 until the folder is counted
  int32_t floor_ = 0;
};
// folder/prefix + "SL" + nnn + ".ebl" for the first free n of 1..999; "" when all exist.
std::string GetNextEblSampleName(const std::string& folder, const std::string& prefix, int32_t& number);
bool IsStereoPairName(std::string_view a, std::string_view b);
// 128 (numbered names, no question) or 9 (ask with the custom box).
int32_t GetOverwriteMode(const ExtractOptions& opts);

struct BankTarget {
  bool active = false;
  std::string path;        // the bank file
  std::string name;        // the bank name
  std::string sourceName;  // row 0 column 1 on entry
  int64_t headerLength = 0;
  int file = 0;            // open numbered file of the bank's temporary file
  std::string tempPath;
};
// Nothing for a non-bank target. Otherwise takes the bank and source names from row 0, opens a temporary
// bank file in the destination folder and (SoundFont) writes the SoundFont head (WriteSoundFontHeader).
void OpenBankTarget(const std::string& dest, BankTarget& bank, SampleNameTable& table, int32_t target);
// Closes the bank file and puts it in place; abandon removes it instead.
void CloseBankTarget(BankTarget& bank, bool abandon = false);
// Replaces "SampleTank Sample Headers.tmp" in the destination with the gathered headers.
void WriteBankHeaders(const std::string& dest, const ByteBuffer& headers);
inline constexpr const char* kBankHeadersFile = "SampleTank Sample Headers.tmp";

void ConvertSampleToMP3(Asker& asker, std::string& path, bool flag);
void DeleteFileList(const std::vector<std::string>& files);

// The Akai switch naming (TRAVEX, FORCE12, S:-LR, S:-R, NOEXT, EXT=UPPER) of a file name.
std::string SwitchSampleFileName(const std::string& sampleName, bool stereo, const std::string& ext);

// ---- Target files ---------------------------------------------------------------------------------------

// Prepares a target path and settles a clash with an existing file (flags: low 7 bits 8 or 9 the custom
// box kinds, else Yes/No/Cancel; 128 number the name; 256 keep -L/-R; 512 12 characters; 1024 8
// characters). Results as tfc::. An existing file is never deleted here: the writer replaces it through
// a temporary file when complete. The questions go to asker.
int32_t CheckTargetFile(Asker& asker, std::string& path, std::string_view ext, int32_t flags,
                        const ByteBuffer* data = nullptr, bool overwrite = false);

// CheckTargetFile honouring a running answer: after 8 (Yes to All) an existing file is overwritten without
// asking; after 10 (Skip All) an existing file is skipped. Updates lastAnswer with a new answer.
int32_t ClaimTargetFile(Asker& asker, std::string& path, std::string_view ext, int32_t flags, int32_t& lastAnswer);

// destination/name with name passed through MakeLegalName; throws velunor::Error when the result would
// leave the destination folder (a name made only of dots, for example).
std::string SafeChildPath(const std::string& dest, const std::string& name);

// A sample file being written: a temporary file in the target's folder, opened under a file number;
// Commit renames it into place. A target that existed when the output was made (the target-file check let
// it through) is replaced; a target that did not but exists at Commit is another writer's and is kept:
// Commit fails with "file exists" (error 58). Without Commit the temporary file is removed.
class SampleFileOutput {
 public:
  explicit SampleFileOutput(std::string target);
  ~SampleFileOutput();
  SampleFileOutput(const SampleFileOutput&) = delete;
  SampleFileOutput& operator=(const SampleFileOutput&) = delete;
  int& file() { return file_; }
  const std::string& tempPath() const { return temp_; }
  const std::string& target() const { return target_; }
  // The file's head as written (its first sfio::kHeadSize bytes, or all of a shorter file), handed over by
  // a writer that made the whole file in one write; Commit then keeps it without reading it back.
  void KeepHead(ByteBuffer head) { head_ = std::move(head); }
  // With the head, what follows the data as the same writer wrote it: Commit then remembers the whole
  // file's layout (sfio::RememberWrittenFile), so its header is read back from memory.
  void KeepTail(sfio::WrittenTail tail) { tail_ = std::move(tail); }
  void Commit();

 private:
  std::string target_;
  std::string temp_;
  ByteBuffer head_;
  sfio::WrittenTail tail_;
  int file_ = 0;
  bool done_ = false;
  bool replaces_ = false;
};

// ---- Failures -------------------------------------------------------------------------------------------

// Runs a step; on a disk-full error asks to free space and runs it again on OK (Cancel rethrows).
void RunWithDiskRetry(Asker& asker, const std::string& dest, const std::function<void()>& step);
// The conversion error box of the extractors: "There was an error converting "<source>" to <ext> type
// files." with the error-report text, the number and the description.
void ShowExtractionError(Asker& asker, const Error& e, const std::string& sourceName, const std::string& ext);

// ---- Sample data ----------------------------------------------------------------------------------------

// Raw little- or big-endian 8-, 24- or 32-bit data converted to 16 bits; the record's Bits, FrameSize and
// DataSize follow. 8-bit data in a WAV is unsigned (128 = 0) when unsigned8 is set.
void ConvertTo16Bit(ByteBuffer& data, SampleInfo& record, bool bigEndian, bool unsigned8 = true);

// Adds one sample file to a SampleTank (258) or SoundFont (206) bank: its data appended to the bank file,
// its header(s) to the header buffer. sourcePaths gets a 64-byte slot per sample with the switch "UFO".
// A new SoundFont bank begins with its head (WriteSoundFontHeader).
void AddSampleFileToBank(const std::string& samplePath, const std::string& bankFolder, const std::string& bankName,
                         ByteBuffer& headers, ByteBuffer& sourcePaths, UsedNames& usedNames, int32_t target);

}  // namespace velunor
