/*
 * Turns source sample files into the files a target format needs and records them in a wave map,
 * one row per sample, whose four columns hold a file, a name, a number and a second file.
 * PrepareSampleForTarget adds a row per sample, going through ConvertSampleForTarget for the
 * converting targets. HandOverPreparedWaves then passes the rows to the output object, and
 * UseConvertedSample points zones at the converted files. The removal functions at the end delete
 * only what a run made, so the folder listing from FilesInFolder has to be taken before the first
 * conversion.
 */
#include "translate/driver_samples.h"
#include "translate/output_akai.h"

#include <algorithm>
#include <filesystem>

#include "foundation/error.h"
#include "foundation/folders.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "roland/fantom/fantom_card.h"
#include "samples/extract.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/single.h"
#include "samples/writer.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }
// Pads to at least four digits: 7 gives "0007", while 12345 stays as it is. The size test comes
// first because the subtraction is unsigned and would wrap for a longer number.
std::string Pad4(int32_t n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 4 ? 4 - s.size() : 0, '0') + s;
}
// Matching entries are emptied, not erased, so the other entries keep their positions. The match
// ignores case, and a null selection is allowed.
void BlankInSelection(std::vector<std::string>* selection, const std::string& path) {
  if (!selection) return;
  for (auto& entry : *selection)
    if (!entry.empty() && EqualNoCase(entry, path)) entry.clear();
}
}  // namespace

int32_t GetTargetSampleFileType(int32_t t) { return GetTargetSampleFileType(t, SampleFileOptions::Load()); }

// The options count only in the default case: a target without a sample format of its own gets
// AIFF when exsWavType is 1 and WAV otherwise.
int32_t GetTargetSampleFileType(int32_t t, const SampleFileOptions& options) {
  switch (t) {
    case ft::kTritonInstrument: return ft::kTritonSample;
    case ft::kPulsarProgram: return ft::kPulsarSample;
    case ft::kSampleTankInstrument: return ft::kSampleTankSample;
    case ft::kKurzweilKrz: case ft::kKurzweilK25: case ft::kKurzweilK26: return ft::kKurzweilKrz;
    case ft::kUnitySessionBank: case ft::kUnityDs1Bank: return ft::kUnitySessionBank;
    case ft::kSoundFont: return ft::kSoundFont;
    case ft::kEosFile: return ft::kEosFile;
    case ft::kEmulatorXBank: return ft::kEmulatorXSample;
    case ft::kFusionProgram: return ft::kFusionSample;
    default: return options.exsWavType == 1 ? ft::kAif : ft::kWav;
  }
}

// Chooses the road in PrepareSampleForTarget: true sends the sample through
// ConvertSampleForTarget, false leaves it to be reused, copied or converted there.
bool IsConvertingTarget(int32_t t) {
  return IsKurzweilFile(t) || IsUnityFile(t) || IsFantomFile(t) || IsMesaFile(t) || IsAkaiFile(t) ||
         IsPulsarOrStsFile(t) || IsEmuFile(t) || InSet(t, TypeSet::kConvertingTarget);
}

// The longest sample name for the target, or 0 when no test matches. The first match wins, so the
// order matters: macNameLengths overrides the limits below it but not those above. Formats that
// subtract 2 * channels give stereo names less room: a SoundFont name gets 20 characters in mono
// and 18 in stereo.
int32_t TargetSampleNameLimit(int32_t t, int32_t channels, bool macNameLengths) {
  if (t == ft::kEmulatorXBank || t == ft::kFusionProgram || t == ft::kFusionSample) return 32;
  if (t == ft::kSoundFont) return 22 - 2 * channels;
  if (t == ft::kTritonSample) return 18 - 2 * channels;
  if (macNameLengths) return 27;
  if (t == ft::kAkaiS5000Program) return 20;
  if (t == ft::kRolandMv8000) return 12;
  if (IsAkaiFile(t) || IsPulsarOrStsFile(t) || IsMesaFile(t) || t == ft::kXv5080 || t == ft::kRolandImage)
    return 14 - 2 * channels;
  if (IsEmuFile(t) || IsFantomFile(t)) return 16;
  return 0;
}

ExtractOptions SampleStepOptions(int32_t option) { return ExtractOptions::Number(option, roland::FantomNumbering()); }

ExtractOptions SampleStepBankOptions(std::string bankName) {
  return ExtractOptions::Bank(std::move(bankName), roland::FantomNumbering());
}

namespace {
// The sample data of a file as 16-bit little-endian frames; the record follows.
ByteBuffer LoadAs16BitLE(const std::string& source, SampleInfo& record) {
  if (!GetWAVInfo(source, record))
    throw Error(err::kFileNotFound, "The sample " + source + " could not be read", "ConvertSampleFile");
  // Only the sample data is loaded, without the file's header, since the writers build a new
  // header from the record.
  ByteBuffer data = sfio::LoadRange(source, record.DataStart, record.DataSize);
  // 8-bit data is unsigned in a WAV and signed in an AIFF; the 16-bit result keeps the source's byte order.
  if (record.Bits != 16 || record.FloatData)
    ConvertTo16Bit(data, record, record.Interleave == 2, record.Interleave != 2);
  // Interleave 2 marks big-endian data, so each byte pair is swapped: 12 34 becomes 34 12. This
  // has to follow the 16-bit conversion, which keeps the source's byte order. The loop bound
  // leaves an odd last byte where it is.
  if (record.Interleave == 2)
    for (size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[static_cast<int64_t>(i)], data[static_cast<int64_t>(i + 1)]);
  // From here the record must describe the returned buffer and no longer the source file, because
  // the new header is made from it; 1 stands for little-endian.
  record.Interleave = 1;
  record.DataSize = static_cast<int32_t>(data.size());
  return data;
}

void WriteConverted(Asker& asker, const std::string& target, SampleInfo& record, ByteBuffer data,
                    int32_t fileType, int32_t flavour, int32_t option = 0) {
  // The header comes first because WriteSampleData takes it together with the data. Commit is
  // reached only when nothing before it has thrown.
  ByteBuffer header, chunk;
  WriteSampleHeader(header, chunk, 2, record, fileType, flavour);
  SampleFileOutput out(target);
  int32_t after = 0;
  WriteSampleData(asker, target, out.file(), record, header, data, chunk, fileType, after, option);
  out.Commit();
}
}  // namespace

// The data must already be 16-bit little-endian; nothing is converted here. The caller's record is
// overwritten to match it, while the fields not set here, such as the channel count, must be right
// on entry.
void WriteSampleFile16(Asker& asker, const std::string& target, SampleInfo& record, const ByteBuffer& data,
                       int32_t fileType) {
  record.Bits = 16;
  record.FloatData = false;
  // Two bytes per channel, so a stereo frame is 4 bytes; a channel count of 0 is treated as mono.
  record.FrameSize = 2 * std::max<int32_t>(1, record.Channels);
  record.DataSize = static_cast<int32_t>(data.size());
  record.Interleave = 1;
  WriteConverted(asker, target, record, data, fileType, 0);
}

// filesWritten is a running number kept by the caller across samples: from 4, a stereo sample
// writes 0005.wav and 0006.wav and leaves 6. The path of the first file is returned, and channels
// tells the caller whether a second one follows it.
std::string ConvertXVSampleFiles(Asker& asker, const std::string& source, const std::string& folder,
                                 int32_t& filesWritten, int32_t& channels) {
  SampleInfo record;
  const ByteBuffer data = LoadAs16BitLE(source, record);
  channels = record.Channels == 2 ? 2 : 1;
  // Tested before any file is written, so a refused sample uses up no number.
  if (record.Channels > 2)
    throw Error(err::kBadFormat, source + " has " + std::to_string(record.Channels) + " channels", "ConvertSampleFile");
  std::vector<ByteBuffer> halves(static_cast<size_t>(channels));
  if (channels == 1) {
    halves[0] = data;
  } else {
    // A stereo frame is 4 bytes, the left sample then the right. The division drops an incomplete
    // last frame: 10 bytes give 2 frames, so 4 bytes in each half.
    const int64_t frames = static_cast<int64_t>(data.size()) / 4;
    for (auto& h : halves) h = ByteBuffer(static_cast<size_t>(frames * 2));
    for (int64_t f = 0; f < frames; ++f)
      for (int c = 0; c < 2; ++c) {
        // For frame 3 of the right channel (f = 3, c = 1), bytes 14 and 15 of the source go to
        // bytes 6 and 7 of the second half.
        halves[static_cast<size_t>(c)][2 * f] = data[4 * f + 2 * c];
        halves[static_cast<size_t>(c)][2 * f + 1] = data[4 * f + 2 * c + 1];
      }
    // Both halves are written with this one record, so it has to describe a mono file of half the
    // data.
    record.Channels = 1;
    record.FrameSize = 2;
    record.DataSize = static_cast<int32_t>(halves[0].size());
  }
  std::string first;
  for (const ByteBuffer& h : halves) {
    const std::string target = WithSlash(folder) + Pad4(++filesWritten) + ".wav";
    // Option code 6: the data gets the Roland emphasis the XV-5080 expects.
    WriteConverted(asker, target, record, h, ft::kWav, ft::kXv5080, 6);
    if (first.empty()) first = target;
  }
  return first;
}

// Only the low nine bits of flavour count here. The Fantom flavour numbers its files: when the
// highest number found is 41, the new file is smpl0042.wav. Other flavours keep the source's base
// name and take the extension of fileType.
std::string ConvertSampleFile(Asker& asker, const std::string& source, const std::string& folder, int32_t fileType,
                              int32_t flavour) {
  SampleInfo record;
  const ByteBuffer data = LoadAs16BitLE(source, record);
  std::string target;
  if ((flavour & 0x1FF) == ft::kFantom) {
    int32_t last = 0;
    GetNextFantomSampleNumber(folder, last, 10, roland::FantomNumbering());
    target = WithSlash(folder) + "smpl" + Pad4(last + 1) + ".wav";
  } else {
    target = SafeChildPath(folder, StripExtension(FileNameOf(source)) + FileTypeExtension(fileType));
  }
  // The XV-5080 flavour (the S-7x road) carries the Roland emphasis, as the numbered XV-5080 files do.
  WriteConverted(asker, target, record, data, fileType, flavour & 0x1FF, (flavour & 0x1FF) == ft::kXv5080 ? 6 : 0);
  return target;
}

// Rows below from are skipped, so a caller can hand over only the rows added since an earlier
// call. The others keep their row numbers in the new map, since zones refer to samples by row.
void HandOverPreparedWaves(OutputObject& out, const WaveMap& waveMap, const SamplePrep& prep, int32_t targetType,
                           size_t from) {
  std::vector<int32_t> mods;
  WaveMap handed(0, 4);
  const bool xv = targetType == ft::kXv5080;
  for (size_t r : waveMap.FilledRows()) {
    if (r < from) continue;
    // The XV-5080 takes its converted files: column 0 the file, column 3 "2" for a stereo pair.
    const SampleEntry& e = waveMap.Entry(r);
    handed.Set(r, 0, xv ? e.extra : e.path);
    handed.Set(r, 1, e.name);
    handed.Set(r, 2, e.numberText);
    // For the XV-5080, column 3 stays unset for mono. The size test is needed because xvChannels
    // reaches only as far as the last row converted for that target.
    if (!xv) handed.Set(r, 3, e.extra);
    else if (r < prep.xvChannels.size() && prep.xvChannels[r] == 2) handed.Set(r, 3, "2");
  }
  if (xv || IsRolandFile(targetType) || IsWaveListTarget(targetType)) out.AddWaves(handed, mods);
}

// The zone's SampleNum is used as a row of the map. A number outside the map, or a row without a
// converted file, leaves the zone's file name unchanged.
void UseConvertedSample(CKontaktStruct& zone, const WaveMap& waveMap, int32_t targetType) {
  if (!IsFantomFile(targetType) && targetType != ft::kXv5080) return;
  if (zone.wInfo.SampleNum < 0 || static_cast<size_t>(zone.wInfo.SampleNum) >= waveMap.rows()) return;
  const std::string& converted = waveMap.Entry(static_cast<size_t>(zone.wInfo.SampleNum)).extra;
  if (!converted.empty()) zone.SampleFileName = converted;
}

std::vector<std::string> NewConvertedSampleFiles(const WaveMap& waveMap, const std::set<std::string>& before) {
  std::vector<std::string> written;
  for (size_t r : waveMap.FilledRows()) {
    const std::string& f = waveMap.Entry(r).extra;
    // A file counts as new when the row has one, it is not the source itself, and it was not in
    // the folder before. The lookup uses the normalised spelling because FilesInFolder stores its
    // paths that way.
    if (!f.empty() && f != waveMap.Entry(r).path && !before.count(fs::path(f).lexically_normal().string()))
      written.push_back(f);
  }
  return written;
}

// The error code keeps a missing folder from throwing: the set is then empty, and whatever is made
// there later counts as new.
std::set<std::string> FilesInFolder(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.insert(it->path().lexically_normal().string());
  return out;
}

void RemoveUnusedSampleFiles(OutputObject& out, const WaveMap& map, size_t column, int32_t targetType,
                             const std::set<std::string>& before) {
  // The Fantom keeps the files its objects name; the .gig object has pooled its files into the .gig, the
  // Akai writer has turned them into samples of the volumes it wrote.
  if (!IsFantomFile(targetType) && targetType != ft::kGig && !IsAkaiWriterTarget(targetType)) return;
  std::vector<std::string> files;
  for (size_t row : map.FilledRows()) {
    const std::string& f = map.Get(row, column);
    // Outside column 0, a path equal to column 0 is the user's source file and must never be
    // deleted.
    if (f.empty() || (column != 0 && f == map.Get(row, 0))) continue;
    // A file that was in the folder before the run is kept, even when no object uses it.
    if (before.count(fs::path(f).lexically_normal().string())) continue;
    // Several rows can name the same file, which is asked about and removed once.
    if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
  }
  if (files.empty()) return;
  for (const std::string& f : out.UnusedSampleFiles(files)) {
    if (std::find(files.begin(), files.end(), f) == files.end()) continue;  // only the files asked about
    std::error_code ec;
    fs::remove(f, ec);
    // Removing a file that is already gone sets no error, so only a real failure is logged.
    if (ec) WriteLog("The unused sample file " + f + " could not be removed: " + ec.message());
  }
}

// Paths are stored in normalised form, the same form RemoveSamplesNoObjectNames looks them up in;
// the two must stay alike or used files would be deleted. The pointer to the last name is valid
// because zones does not change during the loop.
void NoteNamedSamples(std::set<std::string>& named, const std::vector<CKontaktStruct>& zones) {
  // The zones of an object mostly name a few files, one after another: each file is noted once.
  const std::string* last = nullptr;
  for (const CKontaktStruct& zone : zones) {
    if (zone.SampleFileName.empty() || (last && *last == zone.SampleFileName)) continue;
    last = &zone.SampleFileName;
    named.insert(LexicallyNormalText(zone.SampleFileName));
  }
}

// There is no check here against the folder's earlier content, so written must list only files the
// run made itself. Fantom targets ask the output object what is unused; the others rely on named,
// which has to be complete by now.
void RemoveSamplesNoObjectNames(OutputObject* out, const std::vector<std::string>& written,
                                const std::set<std::string>& named, int32_t targetType) {
  std::vector<std::string> unnamed;
  if (IsFantomFile(targetType)) {
    if (out) {
      for (const std::string& f : out->UnusedSampleFiles(written))
        if (std::find(written.begin(), written.end(), f) != written.end()) unnamed.push_back(f);
    } else {
      // Without an output object nothing can use the files, so all of them go.
      unnamed = written;
    }
  } else {
    for (const std::string& f : written)
      if (!named.count(LexicallyNormalText(f))) unnamed.push_back(f);
  }
  for (const std::string& f : unnamed) {
    std::error_code ec;
    // remove returns false without an error when the file no longer exists, and then nothing is
    // logged.
    if (fs::remove(f, ec)) WriteLog("The sample file " + f + ", which no written object uses, was removed");
    else if (ec) WriteLog("The unused sample file " + f + " could not be removed: " + ec.message());
  }
}

int32_t ConvertSampleForTarget(SamplePrep& p, const std::string& samplePath) {
  Asker& asker = p.asker;
  ShowStatus(asker, 1, "Translating \"" + p.objectName + "\"...\r\nConverting \"" + FileNameOf(samplePath) + "\"");
  const StatusCloser close{asker};
  SampleInfo info;
  // Read before the counter moves, so an unreadable file throws without taking up a row.
  if (!GetWAVInfo(samplePath, info))
    throw Error(err::kFileNotFound, "The sample " + samplePath + " could not be read", "ConvertSampleForTarget");
  const bool mac = SampleFileOptions::Load().macNameLengths;
  // The counter holds the last row used, so it is raised first. Here column 0 is the source file
  // and column 3 the converted one, the reverse of the rows PrepareSampleForTarget fills itself.
  const int32_t row = ++p.counter;
  p.waveMap.Set(row, 0, samplePath);
  std::string name = StripExtension(FileNameOf(samplePath));
  // The limit depends on the channel count, and usedNames carries the names already given, so that
  // shortened names stay distinct.
  ShortenUniqueName(name, p.usedNames, TargetSampleNameLimit(p.targetType, info.Channels, mac));
  p.waveMap.Set(row, 1, name);
  p.waveMap.Set(row, 2, std::to_string(row));
  BlankInSelection(p.selection, samplePath);

  const int32_t t = p.targetType;
  if (IsFantomFile(t)) {
    p.waveMap.Set(row, 3, ConvertSingleFile(asker, samplePath, GetTargetSampleFileType(t), p.sampleFolder, 8497,
                                            roland::FantomNumbering()));
  } else if (t == ft::kXv5080) {
    // The XV-5080 plays mono files numbered NNNN.wav in the order of its sample entries; a stereo sample
    // becomes its left and right halves under two numbers, marked "2" in column 4 of the map handed over.
    int32_t channels = 1;
    p.waveMap.Set(row, 3, ConvertXVSampleFiles(asker, samplePath, p.sampleFolder, p.xvFilesWritten, channels));
    // xvChannels is indexed by row. Growing it fills skipped rows with 1: going from 3 entries to
    // row 5 makes 6, with rows 3 and 4 counted as mono.
    p.xvChannels.resize(static_cast<size_t>(row) + 1, 1);
    p.xvChannels[static_cast<size_t>(row)] = channels;
  } else if (t == ft::kRolandImage) {
    // The XV-5080 header under the sample's own name (the single conversion would number the file).
    p.waveMap.Set(row, 3, ConvertSampleFile(asker, samplePath, p.sampleFolder, ft::kWav, ft::kXv5080));
  } else if (t == ft::kSampleTankInstrument || t == ft::kSoundFont) {
    // The sample becomes an entry of the bank (its data in the bank file, its header in the prep's buffer);
    // a stereo sample enters a SoundFont as two halves, and the right half gets an entry of its own.
    AddSampleFileToBank(samplePath, p.destPath, p.objectName, p.bankHeaders, p.bankSources, p.bankNames,
                        t == ft::kSampleTankInstrument ? ft::kSampleTankSample : ft::kSoundFont);
    if (t == ft::kSoundFont && info.Channels == 2) {
      // The right half takes the row after the left one: with the sample in row 5 it gets row 6,
      // and the next sample row 7. The caller still receives 5, the left half's row.
      const int32_t right = ++p.counter;
      p.waveMap.Set(right, 0, samplePath);
      p.waveMap.Set(right, 1, FileNameOf(samplePath));
      p.waveMap.Set(right, 2, std::to_string(right));
    }
  } else if (t == ft::kGig || IsKurzweilFile(t) || IsUnityFile(t) || t == ft::kMotifAllVoices ||
             t == ft::kRolandMv8000 || t == ft::kRealityBank || t == ft::kReaktorMap || t == ft::kSfz) {
    p.waveMap.Set(row, 3, ConvertSingleFile(asker, samplePath, ft::kWav, p.sampleFolder));
  } else {
    // The other converting targets have no sample writer here; the entry keeps the source file.
    p.waveMap.Set(row, 3, samplePath);
  }
  return row;
}

// Returns the sample's row in the wave map, which is the number a zone uses to refer to it.
int32_t PrepareSampleForTarget(SamplePrep& p, const std::string& sampleName, const std::string& samplePath) {
  if (IsConvertingTarget(p.targetType)) return ConvertSampleForTarget(p, samplePath);
  BlankInSelection(p.selection, samplePath);
  const int32_t row = ++p.counter;
  p.waveMap.Set(row, 1, sampleName);
  p.waveMap.Set(row, 2, std::to_string(row));
  // On this road column 3 keeps the source path, and column 0, set at the end, names the file the
  // target will use.
  p.waveMap.Set(row, 3, samplePath);
  const int32_t targetSampleType = GetTargetSampleFileType(p.targetType);
  std::error_code ec;
  const bool exists = fs::exists(samplePath, ec);
  std::string newPath = samplePath;
  if (!p.noWavRelocate) {
    // Works out where the file should end up: with relocation on and a WAV target, Kick.aif
    // becomes Kick.wav in the sample folder. With noWavRelocate set, the source path stands.
    if (p.relocate || exists) newPath = WithSlash(p.sampleFolder) + FileNameOf(samplePath);
    if (GetFileType(samplePath) != targetSampleType)
      newPath = StripExtension(newPath) + FileTypeExtension(targetSampleType);
  }
  std::string field0;
  // A file already at the wanted path is reused, so a sample met twice is not converted again.
  // Without relocation the path is taken whether or not the file exists.
  if (fs::exists(newPath, ec) || !p.relocate) {
    field0 = newPath;
  } else if (FileTypeFromExtension(samplePath) == targetSampleType) {
    // A file already in the sample folder must not be copied onto itself. The comparison ignores
    // case and gives the sample folder its closing slash first.
    if (LowerAscii(GetFolder(samplePath)) != LowerAscii(WithSlash(p.sampleFolder))) {
      const std::string copy = WithSlash(p.sampleFolder) + FileNameOf(samplePath);
      if (CopyFiles(samplePath, copy)) {
        field0 = copy;
      } else {
        // The copy failed: the entry stays on the source file, and the log says why.
        WriteLog("Could not copy the sample " + samplePath + " to " + copy + "; the source file is used");
        field0 = samplePath;
      }
    } else {
      field0 = samplePath;
    }
  } else {
    field0 = ConvertSampleFile(p.asker, samplePath, p.sampleFolder, targetSampleType, 0);
  }
  p.waveMap.Set(row, 0, field0);
  return row;
}

}  // namespace velunor
