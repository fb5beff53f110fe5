// Sample preparation for the target: each sample that a source names reaches the target's sample folder
// in the target's sample format, under a name the target accepts, and gets one WaveMap entry.
//
// WaveMap entry fields:   converting targets               referencing targets
//   0                     the source sample path           the path the target refers to
//   1                     the name, shortened and unique   the source's sample name
//   2                     the entry number as text         the entry number as text
//   3                     the converted sample file        the source sample path
// A sample is prepared once per source object (the driver keeps the used-sample list).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/names.h"
#include "foundation/question.h"
#include "samples/extract.h"
#include "samples/sampleinfo.h"
#include "translate/translate_options.h"
#include "zones/driver_output.h"

namespace velunor {

// The file-type code of the sample files written for a target.
int32_t GetTargetSampleFileType(int32_t targetType, const SampleFileOptions& options);
int32_t GetTargetSampleFileType(int32_t targetType);  // with the settings as they are now
// True for the targets that keep converted copies of their samples.
bool IsConvertingTarget(int32_t targetType);
// The name limit of a target's samples (0: none).
int32_t TargetSampleNameLimit(int32_t targetType, int32_t channels, bool macNameLengths);

// The options a translation hands its sample step: the options word (a bank: the bank's name) and the Fantom
// index of the Roland layer, so that new Fantom files take numbers above those the card's .svd names.
ExtractOptions SampleStepOptions(int32_t option);
ExtractOptions SampleStepBankOptions(std::string bankName);

struct SamplePrep {
  WaveMap& waveMap;
  int32_t& counter;  // the last entry filled; -1 before the first
  UsedNames& usedNames;
  Asker& asker;  // the run's: the questions of the conversions (no room left on the disk)
  std::vector<std::string>* selection = nullptr;  // entries naming the sample are blanked
  std::string sampleFolder;
  std::string destPath;
  std::string objectName;
  int32_t targetType = 0;
  int32_t sourceType = 0;
  bool relocate = true;
  bool noWavRelocate = true;
  // XV-5080: the NNNN.wav files written so far, and the channels of each entry's source.
  int32_t xvFilesWritten = 0;
  std::vector<int32_t> xvChannels;
  // SampleTank (256) and SoundFont (206) targets: the bank file destPath/objectName.stw or .sf2 takes each
  // sample's data; its sample headers gather here (and, with the switch "UFO", the source-path slots), and
  // bankNames holds the sample names the bank has given out.
  ByteBuffer bankHeaders, bankSources;
  UsedNames bankNames;
};

// Prepares one sample (converting targets: ConvertSampleForTarget; referencing targets: relocated, copied
// or converted as the settings say). Returns the entry number.
int32_t PrepareSampleForTarget(SamplePrep& prep, const std::string& sampleName, const std::string& samplePath);
int32_t ConvertSampleForTarget(SamplePrep& prep, const std::string& samplePath);

// Hands the prepared samples of rows from..end to the output object as the target takes them: the
// XV-5080 its converted files (column 0 the file, column 3 "2" for a stereo source), the other Roland and
// wave-list targets the map itself; rows before from are left blank, so that a driver handing over its
// samples object by object gives each row once and keeps the output object's numbering.
void HandOverPreparedWaves(OutputObject& out, const WaveMap& waveMap, const SamplePrep& prep, int32_t targetType,
                           size_t from = 0);
// For the Fantom family and the XV-5080 the zone plays the converted file of its entry (column 3).
void UseConvertedSample(CKontaktStruct& zone, const WaveMap& waveMap, int32_t targetType);

// The converted files of the map (column 3 where it is not the source) that the folder did not hold before.
std::vector<std::string> NewConvertedSampleFiles(const WaveMap& waveMap, const std::set<std::string>& before);

// The files of a folder as paths (folder/name, normalized): what was there before a sample step.
std::set<std::string> FilesInFolder(const std::string& folder);
// After the output object has taken or refused the objects that use them: removes the sample files of the
// map's column (the files the sample step wrote for a Fantom target) that the output object does not use.
// Other targets keep every file. A file that was in its folder before the sample step (before), or that is
// also the row's source (column 0 when column 3 is read), is never removed.
void RemoveUnusedSampleFiles(OutputObject& out, const WaveMap& map, size_t column, int32_t targetType,
                             const std::set<std::string>& before);

// After a translation was cancelled or failed: removes those of the sample files the driver wrote
// (written) that no written object names. named: the files the zones of the objects taken and written so
// far play. For the Fantom family the output object's own answer decides instead (it knows the right
// halves of its stereo samples and the objects it keeps). Files that are not there are passed over.
void RemoveSamplesNoObjectNames(OutputObject* out, const std::vector<std::string>& written,
                                const std::set<std::string>& named, int32_t targetType);
// Adds the sample files the zones play to named (normalized paths).
void NoteNamedSamples(std::set<std::string>& named, const std::vector<CKontaktStruct>& zones);

// Writes 16-bit little-endian interleaved frames as a sample file of the type (the record gives channels,
// rate, loop and root key; its sizes are set from data). The file appears complete or not at all. The
// questions of the writing (this and the conversions below) go to asker.
void WriteSampleFile16(Asker& asker, const std::string& target, SampleInfo& record, const ByteBuffer& data,
                       int32_t fileType);
// Converts one sample file into XV-5080 sample files folder/NNNN.wav (NNNN = filesWritten + 1, on): a mono
// file, or the left and right halves of a stereo one. Returns the first file's path; channels gets the
// source's channel count.
std::string ConvertXVSampleFiles(Asker& asker, const std::string& source, const std::string& folder,
                                 int32_t& filesWritten, int32_t& channels);
// Converts one sample file into the folder as the file type and header flavour say; returns the written
// path. The Fantom flavour (305) names the file smplNNNN.wav with the folder's next free number (a stereo
// file takes two numbers). The file appears complete or not at all.
std::string ConvertSampleFile(Asker& asker, const std::string& source, const std::string& folder, int32_t fileType,
                              int32_t flavour);

}  // namespace velunor
