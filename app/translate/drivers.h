// The translation drivers of this folder. Each returns 2 when it has ended and the drop goes on, 1 when
// the caller should stop the rest of the drop (cancelled, refused target, no output object).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "roland/s700/s700_extract.h"
#include "translate/driver_output.h"
#include "translate/zone_ensoniq.h"

namespace velunor {

// An SFZ instrument (source type 345): its regions become zones over its prepared samples.
int32_t SFZToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                 int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                 bool& showFinished);

// Kontakt instruments (271): each instrument's zones handed over grouped by their dimensions; the
// instruments of one folder go into one output object for targets that embed their samples. extra: the
// sample search's context (the caller's sample catalogue). 2 done (also after a reported error), 3 stopped
// at the cancel question, 1 when no output object could be made.
int32_t KontaktToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                     int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                     bool& showFinished);

// HALion programs (251): the samples of every program of the drop prepared first, then each program's sample
// chunks handed over as zones with its index. extra: the sample search's context. 2 done (also after a
// reported error), 3 stopped while samples were checked, 1 when no output object could be made.
int32_t HALionToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                    int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                    bool& showFinished);

// A MachFive preset (.m5p) or multi (.m5m, the presets its parts name from their library folders; source
// type 292): every keygroup that names a sample becomes a zone of one object. 2 done (also after a
// reported error), 3 stopped while samples were checked, 1 when no output object could be made.
int32_t MachFiveToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                      int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                      bool& showFinished);
// ShortCircuit files (348): one object per file, the files of one folder into one output object; the
// closing message once per call. Results as MachFiveToEXS.
int32_t ShortCircuitToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                          int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                          bool& showFinished);
// One MachFive keygroup handed to the output object as a zone; false (nothing handed over) when its sample
// was not prepared.
bool AddMachFiveZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, const ByteBuffer& performance,
                     const WaveMap& waveMap, const std::string& baseFolder, int64_t keygroup, int64_t performanceOffset);

// Battery drum kits (263): one zone per sample layer of each cell. 2 done, 1 after a reported error.
int32_t BatteryToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                     int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                     bool& showFinished);
// One layer as a zone (cellPosition, layerPosition: one past the starts of its "<SampleSlot index=" and
// "<Sample file="); the variant with a channel plays that channel of a stereo sample (Side = channel + 1).
void AddBatteryZone(OutputObject& out, int32_t targetType, const std::string& kitText, int32_t sampleNumber,
                    const std::string& samplePath, const std::string& sampleName, size_t cellPosition,
                    size_t layerPosition, const WaveMap& waveMap);
void AddBatteryZoneWithSide(OutputObject& out, const std::string& kitText, int32_t sampleNumber,
                            const std::string& samplePath, const std::string& sampleName, int32_t channel,
                            size_t cellPosition, size_t layerPosition);

// LM4 drum kits (281, ".txt"): one zone per line of 15 fields. 2 done, 1 after a reported error.
int32_t LM4ToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                 int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                 bool& showFinished);

// A SoundFont 2 file (206): one object per preset (SFPreference 0) or per instrument; presetPosition > 0
// translates the preset whose header lies at that file position alone.
int32_t SoundFontToEXS(const std::string& sourcePath, std::string& destPath, int32_t fileLocation,
                       int32_t presetPosition, int32_t targetType, std::unique_ptr<OutputObject>& out,
                       bool showFinished = true);

// An S-700 object image (source type 211): the XV-5080 folder (237) takes it whole; Fantom targets get one
// object per patch, or one for the patches a performance plays together on one MIDI channel. run: what the
// images of one drop (a disk walk) share. 3: cancelled between patches; 0: the target has no sample step.
int32_t RolandToEXS(const std::string& sourcePath, const ByteBuffer& image, std::string& destPath,
                    int32_t fileLocation, int32_t targetType, roland::RolandExtractRun& run,
                    std::unique_ptr<OutputObject>& out, bool showFinished = true);
// The zones of one patch of an image (each key range of its key map, each used slot of the range's partial);
// true when a zone was handed over.
bool RolandPatchToEXS(OutputObject& out, int32_t targetType, const ByteBuffer& image, int32_t patch,
                      const WaveMap& waveMap, const std::string& statusText);
bool AddRolandZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t patchPos,
                   int64_t partialPos, int64_t slotPos, const WaveMap& waveMap, int32_t loKey, int32_t hiKey);

// An Ensoniq EPS/ASR instrument (source type 192, an EFE image): one object per patch select with layers
// on, named with the select's suffix (" OX", " XO", " XX"). sourcePath becomes the destination folder; the
// output object stays in `out`. 1: the sample step failed, an error, or a cancel at an overwrite question.
int32_t EnsoniqToEXS(std::string& sourcePath, const std::string& destPath, const ByteBuffer& image,
                     int32_t& fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                     bool showFinished = true);
// One key range of a layer as a zone; a layer that sounds on key-down and release hands it over twice
// (without and with ReleaseTrigger). A zone without a sample file is left out.
void AddEnsoniqZone(OutputObject& out, const ByteBuffer& image, const WaveMap& names, int64_t layerPos,
                    int64_t wavesamplePos, int32_t sampleIndex, const EnsoniqKeyZone& keys);

// An E-mu EOS bank (210): one object per preset, links followed once per top-level preset. image holds the
// bank (with or without its 512-byte name block) or is empty: then it is loaded from sourcePath.
int32_t EOStoEXS(const std::string& sourcePath, std::string& destPath, ByteBuffer& image, int32_t fileLocation,
                 int32_t targetType, std::unique_ptr<OutputObject>& out, bool showFinished = true);

// An E-mu E3, E3X or ESi bank (209): one object per preset, a preset link followed once per top-level
// preset. image holds the bank (with or without its 512-byte block) or is empty: then it is loaded from
// sourcePath.
int32_t ESitoEXS(const std::string& sourcePath, std::string& destPath, ByteBuffer& image, int32_t fileLocation,
                 int32_t targetType, std::unique_ptr<OutputObject>& out, bool showFinished = true);

// A Kurzweil file (212-214): one object per program. sourcePath is a PC file (loaded into image, which
// then holds it behind a name block) or a device path whose file the caller read into image (with or
// without its name block); programPosition > 0 translates the program object at that position of the
// file alone. A corrupt object walk ends with the error box.
int32_t KurzweilToEXS(const std::string& sourcePath, std::string& destPath, ByteBuffer& image, int64_t programPosition,
                      int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                      bool showFinished = true);

// An Akai S1000/S3000 volume image (the directory and its objects at 8192-byte clusters): one object per
// program, or with AkaiBulkFile one per MIDI channel and program number. name: the object name (empty:
// the volume's first directory entry).
int32_t AkaiToEXS(const std::string& sourcePath, std::string& destPath, ByteBuffer& image, int32_t fileLocation,
                  int32_t targetType, std::unique_ptr<OutputObject>& out, std::string name = {},
                  bool showFinished = true);
// One zone of an S1000 (112) / S3000 (240) program handed to the output object.
void AddAkaiZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t program, int64_t keygroup,
                 int32_t zone, int32_t kind, int64_t sampleHeader, int32_t sampleNum, const WaveMap& waveMap);

}  // namespace velunor
