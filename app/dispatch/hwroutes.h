// Routes of objects on sampler media: an object read from an Akai disk goes to the writer or driver of
// each target type, or a whole disk or partition goes to the bulk translation.
//
// Every routine a route calls is a slot of HardwareCallees; a slot this program has no routine for is
// empty, and a route that would need it ends with the not-supported message before anything is read or
// written. Tests replace slots with fakes. A route asks through the asker it carries: a slot whose routine
// asks takes that asker first, a slot that takes the route asks through the route's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/smdi.h"
#include "directory/cdirectory.h"
#include "dispatch/grouping.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "samples/extract.h"

namespace velunor::dispatch {

struct HardwareRoute;

struct HardwareCallees {
  // Reads the item at itemPath (on device) of this Akai kind into image: 2 read, 1 failed, 3 cancelled.
  std::function<int32_t(Asker& asker, const std::string& device, ByteBuffer& image, const std::string& itemPath,
                        int32_t kind)>
      readAkai;
  // Writes the image into the Akai volume at destPath (a partition when destKind is 32: a new volume of
  // that name is made): 2 written, 1 failed.
  std::function<int32_t(Asker& asker, const std::string& destPath, ByteBuffer& image, int32_t destKind,
                        const std::string& name)>
      writeAkai;
  std::function<int32_t(Asker& asker, const std::string& device, std::string& folder, const std::string& sourcePath,
                        int32_t target)>
      bulkAkai;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image, const std::string& name)>
      akaiToESi;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image)> writePulsar;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem)> akaiToAkp;
  std::function<int32_t(Asker& asker, const std::string& folder, ByteBuffer& image, int32_t target)> writeAkaiImage;
  std::function<int32_t(Asker& asker, const ByteBuffer& image, const std::string& folder)> writeMesa;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image)> akaiToEnsoniq;
  std::function<int32_t(Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target)>
      extractAkaiSamples;
  // The instrument drivers of an Akai volume or program (EXS and the other instrument targets, E-mu EOS).
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, int32_t target,
                        bool singleItem, const std::string& name)>
      akaiToInstrument;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem,
                        const std::string& name)>
      akaiToGiga;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem)>
      akaiToReality;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem)>
      akaiToReaktorMap;
  // Sends the samples of the image to the SMDI device at dest; sourceFamily names the image's layout, caption
  // the device in the messages.
  std::function<int32_t(Asker& asker, const std::string& dest, ByteBuffer& image, int32_t sourceFamily,
                        const SmdiCaption& caption)>
      sendSmdi;

  // E-mu sources. Reads a bank (kind 40 E3/ESi, 44 EOS) or a preset (41) into image, behind its 512-byte
  // name block (name at 0, bank number at 17): 2 read, 1 failed.
  std::function<int32_t(Asker& asker, const std::string& device, ByteBuffer& image, int64_t location, int64_t parent,
                        int32_t kind)>
      readEmu;
  // A whole E-mu disk or folder (source "{IMAGE}" or "{IMAGE}\Folder") bank by bank.
  std::function<int32_t(Asker& asker, const std::string& source, const std::string& dest, int32_t target)> bulkEmu;
  // The bank as a new bank entry (kind 44, 40 or 47) named name in the E-mu folder dest.
  std::function<int32_t(Asker& asker, const std::string& dest, ByteBuffer& image, const std::string& name,
                        int32_t kind)>
      writeEmuBank;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image)> eosToESi;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image, bool singleItem)> esiToEnsoniq;
  std::function<int32_t(Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target, bool eos)>
      extractEmuSamples;
  // The bank drivers (EOS or E3/ESi) into an instrument target on a PC folder.
  std::function<int32_t(Asker& asker, const std::string& folder, ByteBuffer& image, int32_t target,
                        bool singleItem, bool eos)>
      emuToInstrument;
  // Direct Giga files; E-mu banks through the drivers into Akai programs on the partition or volume dest.
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, bool eos)> emuToGiga;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image, bool eos)> emuToAkai;
  // A bank file written whole (through a temporary file); its progress shows in the asker's status window.
  std::function<bool(Asker& asker, const std::string& file, const ByteBuffer& bytes)> saveFile;

  // Ensoniq sources. Reads the instrument at itemPath of the volume into image (loops 1 as stored, 2
  // converted): 2 read, 1 failed.
  std::function<int32_t(Asker& asker, const std::string& device, ByteBuffer& image, const std::string& itemPath,
                        int32_t loops)>
      readEnsoniq;
  // A directory of the volume, every entry into the targets at dest (a PC folder or an Ensoniq directory).
  std::function<int32_t(Asker& asker, const std::string& device, const std::string& sourcePath, int32_t destFamily,
                        const std::string& dest, const std::vector<int32_t>& targets)>
      ensoniqDirectory;
  std::function<int32_t(Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target)>
      extractEnsoniqSamples;
  // One wavesample item (the instrument path and the wavesample's name) as a WAV file in folder.
  std::function<int32_t(Asker& asker, const std::string& device, const std::string& itemPath,
                        const std::string& folder)>
      ensoniqWavesampleToWav;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image)> writeASRX;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, int32_t target,
                        bool singleItem)>
      ensoniqToInstrument;
  // The instrument as a file of the Ensoniq directory at dest.
  std::function<int32_t(Asker& asker, const std::string& dest, ByteBuffer& image)> writeEnsoniqFile;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image, bool singleItem)> ensoniqToESi;
  // Direct Giga files, Reality banks, Reaktor maps; through the instrument driver Akai programs on the
  // partition or volume dest and EOS banks in the E-mu folder dest.
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image)> ensoniqToGiga;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem)>
      ensoniqToReality;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image)> ensoniqToReaktorMap;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image)> ensoniqToAkai;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image)> ensoniqToEos;

  // Roland S-700 and S-50 sources. Reads the dragged object (a group when objects is given: the image's
  // first 16 bytes hold the group's name) into image: 2 read, 1 failed, 3 cancelled.
  std::function<int32_t(const HardwareRoute& r, ByteBuffer& image, const std::vector<int32_t>* objects)> readRoland;
  std::function<int32_t(Asker& asker, const std::string& device, std::string& dest, int32_t kind, int32_t target)>
      rolandReCur;
  std::function<int32_t(Asker& asker, const std::string& device, std::string& dest, int64_t record, int32_t kind,
                        int32_t target)>
      translateRolandDisk;
  // Files every performance (61) or patch (62) of the disk that plays samples into grouping: 2 done.
  std::function<int32_t(Asker& asker, const std::string& device, CGrouping& grouping, int32_t kind)> groupRoland;
  std::function<std::string(Asker& asker, const std::string& device)> rolandDiskName;
  std::function<void(const ByteBuffer& image, const std::string& groupName, std::string& report, int32_t group)>
      appendGroupReport;
  std::function<int32_t(Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target)>
      extractRolandSamples;
  // The object image as a .rol file (its samples joined from their temporary file).
  std::function<int32_t(const std::string& file, const ByteBuffer& image)> writeRolandImage;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, int32_t target,
                        bool singleItem)>
      rolandToInstrument;
  // Onto an S-700 disk (device part): 2 written, 1 not.
  std::function<int32_t(Asker& asker, const std::string& device, const ByteBuffer& image)> writeRoland;
  // Direct Giga files; through the instrument driver Akai programs (dest a partition or volume) and EOS
  // banks (dest an E-mu folder).
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem)>
      rolandToGiga;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image)> rolandToAkai;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image)> rolandToEos;

  // Kurzweil sources. Reads the dragged file, or one program of it (program receives its position), into
  // image behind its name block: 2 read, 1 failed.
  std::function<int32_t(const HardwareRoute& r, ByteBuffer& image, int64_t& program)> readKurzweil;
  // A folder (29) or the whole disk (13) into the target at the PC folder dest.
  std::function<int32_t(const HardwareRoute& r, int32_t target)> bulkKurzweil;
  std::function<int32_t(Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target)>
      extractKurzweilSamples;
  std::function<int32_t(Asker& asker, const std::string& folder, ByteBuffer& image, int64_t program, int32_t target,
                        bool singleItem)>
      kurzweilToInstrument;
  // Direct Giga files; through the instrument driver Akai programs (dest a partition or volume) and EOS
  // banks (dest an E-mu folder), of the whole file or the program at its position.
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, int64_t program,
                        bool singleItem)>
      kurzweilToGiga;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image, int64_t program)>
      kurzweilToAkai;
  std::function<int32_t(Asker& asker, const std::string& dest, const ByteBuffer& image, int64_t program)>
      kurzweilToEos;

  // Macintosh disks: the folder walk (the disk or a folder into the first target); a SampleCell object read into its image
  // (2 read), its files written as .ins and .aif files, its samples extracted.
  std::function<int32_t(const HardwareRoute& r, int32_t target)> macFolder;
  // An EXS24, HALion or MESA file of the disk (the item's kind) into the targets in turn.
  std::function<int32_t(const HardwareRoute& r, const std::vector<int32_t>& targets)> macSoftFile;
  std::function<int32_t(const HardwareRoute& r, ByteBuffer& image)> readMac;
  std::function<int32_t(Asker& asker, const std::string& folder, ByteBuffer& image)> writeSampleCell;
  std::function<int32_t(Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target)>
      extractSampleCellSamples;
  // The image as a .gig file in folder (2 done).
  std::function<int32_t(Asker& asker, const std::string& folder, ByteBuffer& image)> sampleCellToGiga;
  // A SampleCell object read into its image translated into an instrument target.
  std::function<int32_t(const HardwareRoute& r, ByteBuffer& image, int32_t target)> sampleCellToInstrument;
  // MPC disks: the whole disk or a partition (each program into the target), one program read with its
  // samples, its samples extracted; MPC programs into instruments.
  std::function<int32_t(const HardwareRoute& r, int32_t target)> mpcDisk;
  std::function<int32_t(const HardwareRoute& r, ByteBuffer& image)> readMpcProgram;
  std::function<int32_t(Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target)>
      extractMpcSamples;
  std::function<int32_t(Asker& asker, const std::string& folder, const ByteBuffer& image, int32_t target)>
      mpcToInstrument;
  // Synclavier disks: every category, or the one the item path names, as sample files.
  std::function<int32_t(Asker& asker, const std::string& device, const std::string& dest, const std::string& itemPath,
                        int32_t target)>
      synclavierDisk;
  // An SMDI sampler's sample (its number) received into a WAV file in folder.
  std::function<int32_t(Asker& asker, const std::string& device, const std::string& folder, int64_t sample,
                        const std::string& name)>
      receiveSmdi;
  // Audio-CD tracks ripped into folder (source: the drive, and "\Track NN" for one track).
  std::function<int32_t(Asker& asker, const std::string& folder, const std::string& source, int32_t target)> ripCd;
};

// The routines of this program; a test may replace slots (RestoreHardwareCallees puts them back).
HardwareCallees& Callees();
void RestoreHardwareCallees();

// A family's sample extraction of a whole image into folder as the routes run it: mode 1, no numbering, a
// table of its own, its questions to asker. The extractor's result number.
using ImageSampleExtractor = int32_t (*)(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                                         SampleNameTable& table, int32_t& target, const ExtractOptions& opts);
int32_t ExtractImageSamples(Asker& asker, ImageSampleExtractor extract, const ByteBuffer& image,
                            const std::string& folder, int32_t target);

// The Akai program type that translations onto Akai disks write (AkaiPreference: 34 S3000, else 35 S1000).
int32_t AkaiProgramTarget();

// Raised by a route that this program cannot take: the dispatcher shows the not-supported message.
struct RouteNotSupported {};

// A route that needs a routine this program has none for (an empty slot) ends as not supported.
template <class Slot>
void Need(const Slot& slot) {
  if (!slot) throw RouteNotSupported{};
}

// What the dispatcher hands a route.
struct HardwareRoute {
  explicit HardwareRoute(Asker& routeAsker) : asker(&routeAsker) {}

  std::string sourcePath;  // device part, "\" and the item path
  std::string destPath;    // with its trailing "\"
  std::string deviceText;
  std::string itemText;
  CDirectory sourceDir;
  CDirectory destDir;
  int32_t destFamily = 0;
  int32_t itemKind = 0;  // the dragged item's file type
  bool singleItem = false;
  bool gigaAdvanced = true;
  int32_t emuPreference = 12;
  int32_t sourceFamily = 0;
  int32_t readStatus = 0;  // 2 after a successful read, the reader's code otherwise; 0 when nothing was read
  int32_t itemIcon = 0;    // the dragged list item's icon
  int64_t itemTag = 0;     // the dragged list item's tag (a locator of the family)
  SmdiCaption smdiCaption;  // the name of an SMDI destination in the messages (empty: its path)
  // Every question of the route and of the routines it calls; the dispatcher's is the drop's asker, the one
  // its caller handed the drop.
  Asker* asker;
};

// Whether the path names a whole disk or one partition: at most one component follows the device part.
bool IsWholeDiskPath(const std::string& sourcePath);

// The E-mu folder an object dropped at destPath goes into: a disk dropped on as a whole gives its first
// folder. Throws when the disk has none.
std::string EmuDestinationFolder(Asker& asker, const std::string& destPath);

// The Akai source onto a PC folder (targets as given) or onto a sampler disk. Result codes of the
// dispatcher; throws RouteNotSupported.
uint8_t AkaiSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets);

// The E-mu source (banks, presets, folders, disks) onto a PC folder or a sampler disk.
uint8_t EmuSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets);

// The Ensoniq source (instruments, wavesamples, directories) onto a PC folder or a sampler disk.
uint8_t EnsoniqSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets);

// The Roland S-700 (family 14) and S-50 (26) sources, and the Kurzweil source (13).
uint8_t RolandSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets);
uint8_t KurzweilSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets);

// The disk's performances (61) or patches (62) grouped by the samples they share into one instrument file
// per group (the Giga converter), with the group report beside them. Result codes of the dispatcher.
uint8_t TranslateRolandGroups(HardwareRoute& r, int32_t kind);

// The smaller families: Macintosh (15), MPC (8), Synclavier (9), SMDI samplers (17, 19, 20), audio CDs (360).
uint8_t SmallSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets);

// Fill the slots of each family with this program's routines.
void FillEmuCallees(HardwareCallees& c);
void FillEnsoniqCallees(HardwareCallees& c);
void FillRolandCallees(HardwareCallees& c);
void FillKurzweilCallees(HardwareCallees& c);
void FillSmallCallees(HardwareCallees& c);

}  // namespace velunor::dispatch
