// The translation drivers of this folder. Each returns 2 when it has ended and the drop goes on, 1 when
// the caller should stop the rest of the drop (cancelled, refused target, no output object). Where a
// driver takes `catalogue`, it is the caller's SampleCatalogue (or nullptr: the call keeps its own). The
// drivers of files that take the drop's selection are declared with the registry's FileDriver signature.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "roland/s700/s700_extract.h"
#include "samples/sampleinfo.h"
#include "translate/driver_registry.h"
#include "translate/driver_services.h"
#include "translate/sample_catalogue.h"
#include "zones/driver_output.h"
#include "zones/zone_ensoniq.h"
#include "zones/zone_giga.h"

namespace velunor {

// An SFZ instrument (source type 345): its regions become zones over its prepared samples.
FileDriver SFZToEXS;

// Kontakt instruments (271): each instrument's zones handed over grouped by their dimensions; the
// instruments of one folder go into one output object for targets that embed their samples. catalogue: the
// sample search's context (the caller's sample catalogue). 2 done (also after a reported error), 3 stopped
// at the cancel question, 1 when no output object could be made.
FileDriver KontaktToEXS;

// HALion programs (251): the samples of every program of the drop prepared first, then each program's sample
// chunks handed over as zones with its index. catalogue: the sample search's catalogue. 2 done (also after a
// reported error), 3 stopped while samples were checked, 1 when no output object could be made.
FileDriver HALionToEXS;

// A MachFive preset (.m5p) or multi (.m5m, the presets its parts name from their library folders; source
// type 292): every keygroup that names a sample becomes a zone of one object. 2 done (also after a
// reported error), 3 stopped while samples were checked, 1 when no output object could be made.
FileDriver MachFiveToEXS;
// ShortCircuit files (348): one object per file, the files of one folder into one output object; the
// closing message once per call. Results as MachFiveToEXS.
FileDriver ShortCircuitToEXS;
// One MachFive keygroup handed to the output object as a zone; false (nothing handed over) when its sample
// was not prepared.
bool AddMachFiveZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, const ByteBuffer& performance,
                     const WaveMap& waveMap, const std::string& baseFolder, int64_t keygroup, int64_t performanceOffset);

// A Unity DS-1 bank (275, .uds): one object per program that has zones, over the bank's samples written
// in one step. A Unity Session bank (270) is refused with the error box. 2 done, 1 after a reported error
// or when no output object could be made.
FileDriver UnityToEXS;

// A SampleCell instrument or bank (227, .ins): read into image when image is empty and the source is a file;
// one object per MIDI channel of its parts. Target 227 writes the image back as an instrument file with its
// samples. 2 done, 1 after a reported error (or a failed read), 3 when the user cancelled.
int32_t SampleCellToEXS(const DriverServices& services, const std::string& sourcePath, ByteBuffer& image,
                        std::string& destPath, int32_t& fileLocation, int32_t targetType,
                        std::unique_ptr<OutputObject>& out, bool& showFinished);

// Reason NN-XT patches (278, .sxt): with SingleToBankByFolder the selected patches of the source's folder
// into one output object, each patch's zones over its own samples (its REFE index to wave-map entry map).
// catalogue: the sample search's catalogue. 2 done, 1 after a reported error or when no output object could be
// made.
FileDriver ReasonToEXS;
// One zone record of a patch handed over with wave-map entry row as its sample; false when nothing was.
bool AddReasonZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, const WaveMap& waveMap,
                   size_t row, int64_t groups, int64_t zone);

// Battery drum kits (263): one zone per sample layer of each cell. 2 done, 1 after a reported error.
FileDriver BatteryToEXS;
// One layer as a zone (cellPosition, layerPosition: one past the starts of its "<SampleSlot index=" and
// "<Sample file="); the variant with a channel plays that channel of a stereo sample (Side = channel + 1).
void AddBatteryZone(OutputObject& out, int32_t targetType, const std::string& kitText, int32_t sampleNumber,
                    const std::string& samplePath, const std::string& sampleName, size_t cellPosition,
                    size_t layerPosition, const WaveMap& waveMap);
void AddBatteryZoneWithSide(OutputObject& out, const std::string& kitText, int32_t sampleNumber,
                            const std::string& samplePath, const std::string& sampleName, int32_t channel,
                            size_t cellPosition, size_t layerPosition);

// LM4 drum kits (281, ".txt"): one zone per line of 15 fields. 2 done, 1 after a reported error.
FileDriver LM4ToEXS;

// A Reaktor sample map (221): each entry a zone; embedded samples written out as sample files. The output
// object is made only when out is empty. catalogue: the sample search's catalogue. 2 done, 1 after an error
// (reported) or when no output object could be made.
FileDriver ReaktorToEXS;

// A SoundFont 2 file (206): one object per preset (SFPreference 0) or per instrument; presetPosition > 0
// translates the preset whose header lies at that file position alone.
int32_t SoundFontToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                       int32_t fileLocation, int32_t presetPosition, int32_t targetType,
                       std::unique_ptr<OutputObject>& out, bool showFinished = true);

// An S-700 object image (source type 211): the XV-5080 folder (237) takes it whole; Fantom targets get one
// object per patch, or one for the patches a performance plays together on one MIDI channel. run: what the
// images of one drop (a disk walk) share. 3: cancelled between patches; 0: the target has no sample step;
// 4: in a whole-disk run into the Fantom archive (CurrentArchiveRun active) the object began a new archive,
// wrote nothing and emptied run's tables, to be handed over again.
int32_t RolandToEXS(const DriverServices& services, const std::string& sourcePath, const ByteBuffer& image,
                    std::string& destPath, int32_t fileLocation, int32_t targetType, roland::RolandExtractRun& run,
                    std::unique_ptr<OutputObject>& out, bool showFinished = true);
// The zones of one patch of an image (each key range of its key map, each used slot of the range's partial);
// true when a zone was handed over.
bool RolandPatchToEXS(Asker& asker, OutputObject& out, int32_t targetType, const ByteBuffer& image, int32_t patch,
                      const WaveMap& waveMap, const std::string& statusText);
bool AddRolandZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t patchPos,
                   int64_t partialPos, int64_t slotPos, const WaveMap& waveMap, int32_t loKey, int32_t hiKey);

// An Ensoniq EPS/ASR instrument (source type 192, an EFE image): one object per patch select with layers
// on, named with the select's suffix (" OX", " XO", " XX"). sourcePath becomes the destination folder; the
// output object stays in `out`. 1: the sample step failed, an error, or a cancel at an overwrite question.
int32_t EnsoniqToEXS(const DriverServices& services, std::string& sourcePath, const std::string& destPath,
                     const ByteBuffer& image, int32_t& fileLocation, int32_t targetType,
                     std::unique_ptr<OutputObject>& out, bool showFinished = true);
// One key range of a layer as a zone; a layer that sounds on key-down and release hands it over twice
// (without and with ReleaseTrigger). A zone without a sample file is left out (logged): false.
bool AddEnsoniqZone(OutputObject& out, const ByteBuffer& image, const WaveMap& names, int64_t layerPos,
                    int64_t wavesamplePos, int32_t sampleIndex, const EnsoniqKeyZone& keys);

// An E-mu EOS bank (210): one object per preset, links followed once per top-level preset. image holds the
// bank (with or without its 512-byte name block) or is empty: then it is loaded from sourcePath.
int32_t EOStoEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                 ByteBuffer& image, int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                 bool showFinished = true);

// An E-mu E3, E3X or ESi bank (209): one object per preset, a preset link followed once per top-level
// preset. image holds the bank (with or without its 512-byte block) or is empty: then it is loaded from
// sourcePath.
int32_t ESitoEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                 ByteBuffer& image, int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                 bool showFinished = true);

// A Kurzweil file (212-214): one object per program. sourcePath is a PC file (loaded into image, which
// then holds it behind a name block) or a device path whose file the caller read into image (with or
// without its name block); programPosition > 0 translates the program object at that position of the
// file alone. A corrupt object walk ends with the error box.
int32_t KurzweilToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                      ByteBuffer& image, int64_t programPosition, int32_t fileLocation, int32_t targetType,
                      std::unique_ptr<OutputObject>& out, bool showFinished = true);

// An Akai S1000/S3000 volume image (the directory and its objects at 8192-byte clusters): one object per
// program, or with AkaiBulkFile one per MIDI channel and program number. name: the object name (empty:
// the volume's first directory entry).
int32_t AkaiToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                  ByteBuffer& image, int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                  std::string name = {}, bool showFinished = true);
// One zone of an S1000 (112) / S3000 (240) program handed to the output object.
void AddAkaiZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t program, int64_t keygroup,
                 int32_t zone, int32_t kind, int64_t sampleHeader, int32_t sampleNum, const WaveMap& waveMap);

// A GigaStudio .gig file (202), or a .art articulation file whose .gig of the same name lies beside it:
// one object per instrument, or per key-switch zone on targets whose zones do not keep key switches.
// lins receives the instrument list. instrumentPosition > 0 translates the instrument whose list lies at
// that file position alone. 3: cancelled (the sample step, or between instruments).
int32_t GigaToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                  ByteBuffer& lins, int32_t fileLocation, int64_t instrumentPosition, int32_t targetType,
                  std::unique_ptr<OutputObject>& out, bool showFinished = true);
// One dimension region as a zone, handed to a Roland target. channel >= 0: one half of a stereo sample
// (Side = channel + 1; the right half plays rightFiles[pool index] when given).
void AddGigaZone(OutputObject& out, const ByteBuffer& image, int64_t B, int64_t R, int64_t G, const WaveMap& waveMap,
                 const SampleInfo& record, const GigaZoneDims& dims, const std::vector<int32_t>& trims,
                 const std::vector<SampleInfo>& records, int32_t entrySize, int32_t channel = -1,
                 const std::vector<std::string>* rightFiles = nullptr);
// The same for other targets: zones below -95 dB or without a sample file are left out (result 0), and
// release-trigger zones unless the target keeps them (192, 225, 251, 271, 292); 2 otherwise.
int32_t AddGigaZoneFiltered(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t B, int64_t R,
                            int64_t G, const WaveMap& waveMap, const SampleInfo& record, const GigaZoneDims& dims,
                            const std::vector<int32_t>& trims, const std::vector<SampleInfo>& records,
                            int32_t entrySize);

// EXS24 instruments (225): the source and, with SingleToBankByFolder, the selected .exs files of its folder
// (one call). Every sample is looked up and prepared before any zone is read; each file's zones are handed
// over with HandOverZones. catalogue is the sample look-up's catalogue.
FileDriver EXStoEXS;

// An S5000/S6000 program (.akp) or multi (.akm, its parts' programs beside it): one object per MIDI channel
// with the zones of the channel's programs, named after its last program. The first selection entry (or
// the source) must be an .akp or .akm. 3: stopped at the cancel question.
int32_t S5000ToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                   std::vector<std::string>& selection, int32_t fileLocation, int32_t targetType,
                   std::unique_ptr<OutputObject>& out, bool showFinished = true);
// The program files of a multi by MIDI channel (0..15), in part order, as paths in folder. Parts whose
// name is no plain file name are logged and left out.
std::vector<std::vector<std::string>> ReadAkaiMultiParts(const ByteBuffer& multi, const std::string& folder);
// AddAkaiZone with the zone's Side set to channel + 1 for an .akp zone (channel -1: the whole sample).
void AddAkaiZoneWithSide(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t program,
                         int64_t keygroup, int32_t zone, int32_t kind, int64_t sampleHeader, int32_t sampleNum,
                         const WaveMap& waveMap, int32_t channel);

// An MPC program (239): a .pgm file (sourcePath; read with its samples beside it) or, with an empty
// sourcePath, the program image a disk walk gathered (image; objectPath names it). One object; 2 also
// after an error (the error box has told the user), 1 when the target is refused or nothing was extracted.
int32_t MPCToEXS(const DriverServices& services, std::string sourcePath, ByteBuffer& image, std::string& objectPath,
                 int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                 bool showFinished = true);

// The note records of an MPC program image: one record of `length` bytes per note 35..98 from `first`.
struct MPCNoteBlock {
  int64_t first = 0;
  int32_t length = 0;
  int64_t programEnd = 0;  // the end of the program's bytes in the image
  // The record of a note; -1 outside 35..98 or when the record would pass the program's end.
  int64_t Record(int32_t note) const;
};
// Throws a format error when the image holds no program or the program is cut short before its records.
MPCNoteBlock FindMPCNoteBlock(const ByteBuffer& image);
// One zone of the note walk: the record that names the sample, the key range of the run of identical
// records, and the velocity range of the layer.
struct MPCZoneSpan {
  int64_t record = 0;
  int32_t loKey = 0, hiKey = 0, loVel = 0, hiVel = 127;
};
std::vector<MPCZoneSpan> WalkMPCNotes(const ByteBuffer& image, const MPCNoteBlock& block);
// One zone of the walk handed over; a stereo sample goes as two mono zones (panned hard left and right) to
// the targets that take mono samples only. False (and a log line) when the record's sample is not in the
// wave map: the pad is left out.
bool AddMPCZone(OutputObject& out, const ByteBuffer& image, int32_t targetType, const WaveMap& waveMap,
                int64_t record, int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel);

}  // namespace velunor
