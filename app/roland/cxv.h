// CXV: the output object of every translation. A driver creates one, sets its target (SetType), hands it
// the sample files (AddWaves or AddWave) and then one zone per AddSample; ReturnObject closes each
// translated object and WriteFiles writes the images and sample files:
//
//   305 (and 318-325, 347)  Fantom card (Roland/Snd/fans.svd, Roland/Smpl) or archive (Snd/fansNNNN.svd,
//                           Snd/fansNNNN.txt, smplNNNN/): patches of four tones over multisamples, a
//                           performance joining them, or a rhythm kit
//   237                     XV-5080 folder: NAME.svd, Sample/Smpl_prm.svp, Sample/NNNN.wav
//   211                     S-700 disk: the zones are placed as for the XV-5080 (its image holds the key
//                           maps and patch values), and WriteFiles turns the patches, partials and samples
//                           into an S-700 object image written onto the disk (roland/s700/s700_write.h)
//   anything else           refused by SetType with a message; nothing is created
//
// Slots. On the Fantom FirstSlot is the first patch (or kit) of the current object and CurSlot the one
// being filled; on the XV-5080 the two swap roles (CurSlot the first patch, FirstSlot the last reached).
// A performance only ever joins the patches this object wrote (ObjectPatches), never a used patch that the
// free-slot search passed over.
//
// Atomicity. Every file the object writes (the .svd, the .svp, sample copies) is written to a temporary
// file in its folder and renamed over the target. An object that does not fit (no patch, multisample or
// kit left for one of its zones) or whose complex translation the user refuses is rolled back: the image
// returns to its state before the object's first zone, sample copies made for it are removed and the
// sample headers it retuned are restored. On the Fantom every new sample file of the object's run is
// listed in the sample folder (samples/fantom_run.h) until the object ends: then those that the .svd as
// written does not name are removed, whatever way the run ended (a failed write, a cancel), and a run
// that was killed is tidied by the next one into the folder.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/filetype_codes.h"
#include "foundation/names.h"
#include "foundation/question.h"
#include "model/zone.h"
#include "roland/roland_options.h"
#include "samples/extract.h"
#include "samples/fantom_run.h"
#include "samples/fileio.h"

namespace velunor::roland {

struct CxvServices;

// Target codes of the output object.
inline constexpr int32_t kCxvFantom = ft::kFantom;
inline constexpr int32_t kCxvXV5080 = ft::kXv5080;
inline constexpr int32_t kCxvS700 = ft::kRolandImage;

// True for the Fantom file types: the Fantom itself, the archive root, its folders and its objects.
bool IsFantomCode(int32_t code);

// The archive number kept across one run (a whole S-700 disk into the archive): while active, every
// Fantom output object that goes to the archive uses `number` and moves it on when the archive's sample
// folder would pass 120,000,000 bytes.
struct FantomArchiveRun {
  bool active = false;
  std::string number;  // four digits, "" until the first object chose one
};
FantomArchiveRun& CurrentArchiveRun();

// One row of a wave map.
struct WaveRow {
  std::string path;         // the sample file
  std::string name;         // the sample name
  std::string destName;     // the destination file name
  std::string channelMark;  // "2": a stereo pair whose right half is the file with the next number
  bool StereoPair() const { return channelMark == "2"; }
  // The fields by the column numbers of the drivers' four-column table (0 path .. 3 channelMark), for code
  // that still reads a row as that table's texts. Any other column is an Error.
  std::string& operator[](size_t column);
  const std::string& operator[](size_t column) const;
};
using WaveMap = std::vector<WaveRow>;

// The category number of a Fantom patch for a name prefix ("PNO" gives 1; "" 0; a number 36).
int32_t FantomCategoryOf(const std::string& text);
// The signed amount (about -63..63) of a modulation on its own scale; 0 for a scale of one value or less.
int32_t RolandModAmount(const CMod& m);
// The master name split at a ":" within its first four characters ("PNO:Grand" -> "PNO", "Grand").
void SplitMasterName(const std::string& masterName, std::string& prefix, std::string& name);

class CXV {
 public:
  // The object reads its settings from options (the run's), puts its questions to asker and quantizes,
  // compares and checks its target files with services.
  CXV(const RolandOptions& options, Asker& asker, const CxvServices& services);
  ~CXV();
  CXV(const CXV&) = delete;
  CXV& operator=(const CXV&) = delete;

  // Public variables of the protocol.
  int32_t SrcFileType = 0;
  bool EraseTempSamples = false;
  int32_t DuplicateCtr = 0;
  bool ForcePerformanceWrite = false;
  bool Referenced = false;
  int32_t RootKey = 0, Tune = 0, CopyNum = 0;

  // Sets the target and prepares the destination. rolandType becomes 305 for every Fantom code; an .svd
  // destDir becomes its folder. enterPatchNum is -1 (free slots) or the location of the drop target: a
  // performance, patch or kit index by the kind of the code (323: the byte offset of the patch record).
  // False when the target cannot be written (a message has been shown) or no free slot is left.
  bool SetType(int32_t& rolandType, std::string& destDir, int32_t enterPatchNum, const ByteBuffer& efe);
  // Takes in the sample files of a translation. mods receives the pitch offset in cents of each sample
  // (XV-5080); it is required for 237.
  void AddWaves(WaveMap& waveMap, std::vector<int32_t>* mods = nullptr);
  void AddWave(const std::string& srcFileName, const std::string& sampleName, const std::string& destFileName);
  // Places one zone (its sample file may be retuned or copied; the zone's SampleFileName follows).
  void AddSample(CKontaktStruct& zone);
  // Closes one object: 2 done, 1 refused (complex translation or the object did not fit), 0 a full XV-5080
  // image was written and restarted. With writeFile the result of WriteFiles.
  int32_t ReturnObject(const std::string& dirPath, const std::string& masterName, bool writeFile);
  void SetPatchName(const std::string& patchName) { patchName_ = patchName; }
  // Writes the images and sample files; 2.
  int32_t WriteFiles(const std::string& dirPath, const std::string& masterName);
  // 237: an S-700 object image (roland/s700/s700_image.h) as XV-5080 patches from CurSlot on, its partials
  // and samples appended to the sample-parameter file and its samples written as dirPath/Sample/NNNN.wav;
  // then ReturnObject(dirPath, the image's name, true).
  int32_t ConvertS700ToSVD(const std::string& dirPath, const ByteBuffer& efe);

  // ---- Read access for tests and the probe ----
  int32_t TargetType() const { return targetType_; }
  int32_t Mode() const { return mode_; }
  int32_t FirstSlot() const { return firstSlot_; }
  int32_t CurSlot() const { return curSlot_; }
  int32_t PerfSlot() const { return perfSlot_; }
  const std::string& ArchiveNumber() const { return archiveNumber_; }
  const ByteBuffer& SvdImage() const { return svd_; }
  const ByteBuffer& SvpImage() const { return svp_; }
  const std::vector<WaveRow>& WaveTable() const { return waveTable_; }
  const std::vector<std::string>& TempFiles() const { return tempFiles_; }
  // Zones that could not be placed in the current object, and in the whole run.
  int32_t DroppedZones() const { return droppedTotal_; }
  // The files WriteFiles wrote, in order (sample copies it removed again left out).
  const std::vector<std::string>& WrittenFiles() const { return written_; }
  // Those of the files (sample files of the Fantom sample folder, smplNNNN.wav) that no key map of the
  // image names: the image as it stands, which WriteFiles writes (or, after refusals, the one loaded).
  // Other files, and every file for targets other than the Fantom, are never in the list.
  std::vector<std::string> UnnamedSampleFiles(const std::vector<std::string>& files) const;
  // Between objects: false when an object of these zones is sure to be refused for want of room (one of
  // them finds no patch, multisample or rhythm kit left), so that a driver need not prepare its samples.
  // The zones are placed on trial without their sample files and everything is put back as it was. After
  // false the next object's zones are placed the same way when they are handed in (their files need not
  // exist) and ReturnObject refuses it with its usual message. True otherwise, for other targets, and
  // whenever the trial cannot tell.
  bool CanPlaceObject(const std::vector<CKontaktStruct>& zones);
  // Sample numbers up to upTo belong to files the driver named and writes later: new copies take numbers
  // above them.
  void ReserveSampleNumbers(int32_t upTo) { reservedNumbers_ = std::max(reservedNumbers_, upTo); }

  // ---- Internal records (public for the helper files of this object) ----
  struct MsKeyMap {
    std::array<int32_t, 128> left{}, right{}, level{}, pan{};
    bool operator==(const MsKeyMap&) const = default;
  };
  struct SampleRecord {
    bool inUse = false;
    int32_t rootKey = 0;
    int32_t tuning = 0;
    int32_t source = -1;
  };
  // A retuned copy of a sample file (smplNNNN.wav, NNNN = number + 1) made for zones that play the file
  // with another root, tuning or loop than the file itself.
  struct SampleCopy {
    int32_t source = -1;  // the wave-table row of the file copied
    int32_t number = 0;
    std::string path;
  };
  struct CompareState {
    int32_t persistence = 0;
    int32_t remembered = 0;
  };

 private:
  // Preparation (cxv.cpp).
  bool PrepareDestination(int32_t code, std::string& destDir, int32_t enterPatchNum);
  bool NoSlotMessage(const std::string& singular, const std::string& plural);
  void ReadMultisampleMaps();
  // Opens the object of the next zones (when none is open) and saves the state it starts from.
  void BeginObjectIfNeeded();
  // The two halves: opening alone, and saving the start state (once, before the object's first change).
  void OpenObjectIfNeeded();
  void SaveObjectStart();
  // Calls step(live, kept) for each field the start state keeps whole: the object's field and its start_ copy.
  // The sample-parameter image is not among them: on the XV-5080 only part of it is kept.
  template <class Step>
  void ForEachStartField(Step&& step);
  // Places one zone by the target (AddSample without its error handler).
  void PlaceZone(CKontaktStruct& zone);
  void RollBackObject();
  // The sample-parameter image of the object's start, from what SaveObjectStart kept of it (XV-5080).
  void RestoreXVSvpStart();
  void NoteDropped(const CKontaktStruct& zone, const std::string& why);
  // The per-zone notes for the log (tiers merged, zones not placed) are gathered and written a batch at a
  // time: an object's thousands of zones cost a few writes of the log, not one each.
  void NoteInLog(std::string text);
  void FlushLogNotes();
  // Hands the zones of the object that were not placed to the run's closing message.
  void ReportDroppedZones();
  std::filesystem::path FantomSampleFolder() const;
  void AddSmEntry(const std::string& path, const std::string& name, size_t row);
  void AddXVKeyEntries();
  // Adds one entry to the sample-parameter image (AddSvpSample), keeping space for more of its kind so that
  // the entries of a run do not each move the records that follow their chunk. Returns its number.
  int32_t AddSvpEntry(const ByteBuffer& record);
  // The number NNNN of a new sample file smplNNNN.wav of the folder (counted once per folder, then kept).
  int32_t TakeSampleNumber(const std::filesystem::path& folder, int32_t channels);

  // The root key stored in a taken-in sample file, read when a zone first needs it (the file may be
  // written after AddWaves); 60 when it cannot be read (the error handled as AddWaves' own).
  static constexpr int32_t kRootUnread = -2;
  int32_t SampleRootKey(int32_t row);

  // Fantom placing (cxv_fantom.cpp).
  void AddFantomToneZone(CKontaktStruct& zone);
  void AddFantomRhythmZone(CKontaktStruct& zone);
  bool FindMatchingTone(const CKontaktStruct& zone, std::vector<std::pair<int, int>>& found, int& matchType);
  bool FindVelocityTiling(const std::vector<std::pair<int, int>>& candidates, int lo, int hi,
                          std::vector<std::pair<int, int>>& found);
  // True when the object's tone zones are sure to find room (a shortcut of CanPlaceObject's trial).
  bool SurelyPlacesToneZones(const std::vector<CKontaktStruct>& zones) const;
  int AllocateMultisample();
  bool NextTone();
  bool NextRhythmKit();
  int NextInitPatchAfter(int slot) const;
  int NextInitKitAfter(int slot) const;
  void PrepareFantomSample(CKontaktStruct& zone, int32_t& w);
  // The header the zone's sample file must carry for it: the file's own header as written (before this
  // object retuned it) with the zone's root key, tuning and loop.
  ByteBuffer FantomHeaderForZone(CKontaktStruct& zone);
  // The channel count of a sample file by its header (1 when it cannot be read).
  int32_t SampleFileChannels(const std::string& path);
  void ClearFantomPatch(int patch);
  void ClearFantomRhythm(int kit);

  // XV-5080 placing (cxv_xv.cpp).
  void AddXVZone(CKontaktStruct& zone);
  void PlaceXVZone(int lowKey, int highKey, ByteBuffer& pt, int channels, CKontaktStruct& zone);
  bool ComparePartials(const ByteBuffer& existing, ByteBuffer& incoming);
  bool ComparePatchLevel(const CKontaktStruct& zone, int patch);
  bool CompareField(const ByteBuffer& existing, ByteBuffer& incoming, int offset, int lo, int hi, int mode,
                    const std::string& name);
  bool ShowComparisonFailure(const std::string& name);
  void ClearXVPatch(int patch);
  void ResetXVImage();
  // Writes the image being filled (into its own folder) and starts the next one in a new folder beside it,
  // whose Sample folder gets the sample files (hard links where the file system allows).
  void StartNextXVImage(const std::string& dirPath);
  std::string XVImageFolder(const std::string& dirPath) const;
  int64_t PtRecordOffset(int64_t index) const;

  // Zone conversion (cxv_params.cpp).
  void ConvertZone(CKontaktStruct& zone, ByteBuffer* pt, int64_t patchRecord, int64_t toneBase, int scope);
  // The parts of ConvertZone: the patch's mono, glide and bend fields, a Fantom tone, an S-700 partial entry.
  void ConvertPatchCommon(const CKontaktStruct& zone, int64_t patchRecord);
  void ConvertFantomTone(CKontaktStruct& zone, int64_t toneBase);
  void ConvertS700Partial(CKontaktStruct& zone, ByteBuffer& partial);
  void ConvertRhythmKey(CKontaktStruct& zone, int64_t keyBase, int wave, int note, int32_t sampleNumber);
  void ConvertModulations(CKontaktStruct& zone, ByteBuffer* pt, int64_t patchRecord, int64_t toneBase, int scope);
  void ClearMatrix(int64_t patchRecord);

  // Completing and writing (cxv_complete.cpp, cxv_write.cpp).
  int32_t ReturnFantom(const std::string& dirPath, const std::string& masterName, bool writeFile);
  // The steps of ReturnFantom: an object none of whose zones found a place, a finished rhythm kit, merging
  // the object's multisamples into equal earlier ones (returns each multisample's replacement), the patch and
  // performance names, and the tones pointed at the replacements.
  void LeaveOutFantomObject(const std::string& masterName);
  void CloseFantomRhythmKit(const std::string& name);
  std::array<int, 128> MergeFantomMultisamples(const std::string& name);
  void NameFantomPatches(const std::string& prefix, const std::string& name);
  void PointFantomTones(const std::array<int, 128>& replacement);
  int32_t ReturnXV(const std::string& dirPath, const std::string& masterName, bool writeFile);
  void WriteFantom(const std::string& dirPath, const std::string& masterName);
  void WriteXV(const std::string& dirPath, const std::string& masterName);
  // 211: the object image of the patches placed so far, written onto the disk at dirPath.
  void WriteS700(const std::string& dirPath);
  // The XV-5080 and S-700 targets share the placing of zones.
  bool XVLike() const { return targetType_ == kCxvXV5080 || targetType_ == kCxvS700; }
  void CompactSvp(const std::filesystem::path& folder);
  void RemoveUnnamedCopies();
  void DeleteTempFiles();

  // ---- State ----
  int32_t targetType_ = 0;
  int32_t mode_ = 2;
  bool writable_ = false;
  ByteBuffer svd_, svp_, svppTemplate_;
  std::vector<ByteBuffer> xvKeyRecords_;  // the partial records of a patch's 88 keys, from the template
  ByteBuffer xvKeyRecordsTemplate_;         // the template they were made from
  std::vector<WaveRow> waveTable_;
  std::vector<int32_t> wavePitchOffsets_;  // by sample entry
  std::set<int32_t> xvPairLefts_;          // sample entries that are the left half of a stereo pair
  // By sample entry: the length in words of its file's "data" chunk as AddWaves read it (-1: read when the
  // image is written), for the entries whose file is NNNN.wav of the folder xvWordsFolder_. The lengths
  // hold for the sample folders in xvWordsFolders_: that folder and those it was handed on to, until the
  // image of the folder is written.
  std::vector<int64_t> xvEntryWords_;
  std::string xvWordsFolder_;
  std::set<std::string> xvWordsFolders_;
  std::vector<int32_t> sampleRootKeys_;
  std::vector<SampleRecord> sampleRecords_;
  std::vector<SampleCopy> sampleCopies_;
  int32_t perfSlot_ = 0, firstSlot_ = 0, curSlot_ = -1, curTone_ = 0, curMs_ = 0;
  bool perfSlotChosen_ = false;  // the user dropped the object on this performance
  std::array<MsKeyMap, 128> msKeyMaps_{};
  std::array<bool, 128> msUsed_{};
  std::array<bool, 128> msUsedAtLoad_{};  // taken in the image as it was loaded
  bool xvFull_ = false;                    // a full XV-5080 image was written; no more zones
  // XV-5080 images of one output object: the image as it stood after AddWaves (its sample entries, no
  // zones) starts each next image; the folder of the image being filled ("" while it is the caller's).
  ByteBuffer xvFreshSvd_, xvFreshSvp_;
  int32_t xvFreshSlot_ = 0;
  int32_t s700FirstPatch_ = 0;  // 211: the first patch of the image being filled
  std::string xvImageFolder_;
  // Sample entries whose files went on to the next image at a handover (the image being written plays
  // none of them): its compaction has nothing of theirs to remove.
  std::vector<bool> xvHandedOn_;
  // While a full image is written after its handover: by sample entry, the 0-based number its file was
  // linked back under, which is the entry's number after compaction (-1: not linked back). Empty when the
  // files kept their numbers.
  std::vector<int64_t> xvLinkedAs_;
  bool xvOverflow_ = false;                 // a zone of this object found no patch left in the image
  std::vector<CKontaktStruct> objectZones_;  // the zones of the object at hand, as handed in (XV-5080)
  std::array<int32_t, 4> matrixSources_{};
  std::array<std::array<int32_t, 4>, 4> matrixDests_{};
  std::vector<double> sampleGains_;
  FantomSampleNumbers sampleNumbers_;
  std::unique_ptr<FantomSampleRun> sampleRun_;  // the Fantom sample folder's list of new files
  int32_t reservedNumbers_ = 0;
  std::vector<std::string> tempFiles_;
  std::string archiveNumber_;
  UsedNames usedPatchNames_, usedPerfNames_, usedSampleNames_;
  bool complexWarned_ = false;
  int32_t velQuantizeState_ = -3;
  std::string patchName_;
  std::string destDir_;
  std::vector<std::string> written_;

  // Creation settings and where the questions go.
  RolandOptions options_;
  Asker* asker_ = nullptr;
  const CxvServices* services_ = nullptr;
  bool ignoreConflictChecks_ = false;
  int32_t compareBitmap_ = 0;
  int32_t sampleTankCompareBitmap_ = 0;
  double tolerance_ = 0;
  bool showComparisonErrors_ = false;
  bool customArchiveName_ = true;
  bool velAverage_ = false;
  bool noParams_ = false;
  CompareState compareState_;

  // The current object: its start state (for rolling back) and what it did.
  struct ObjectStart {
    bool open = false;
    bool saved = false;  // the fields below hold the start state (else the object changed nothing yet)
    ByteBuffer svd, svp;
    // On the XV-5080 svp holds only what placing can change in the sample-parameter image (see
    // SaveObjectStart): the directory, the chunk heads and the partials from the current patch on.
    bool svpPartial = false;
    std::array<int64_t, 4> svpChunkAt{}, svpChunkLength{};
    int64_t svpSize = 0, svpPartials = 0, svpFromPartial = 0;
    int32_t perfSlot = 0, firstSlot = 0, curSlot = -1, curTone = 0, curMs = 0;
    std::array<MsKeyMap, 128> msKeyMaps{};
    std::array<bool, 128> msUsed{};
    std::vector<SampleRecord> sampleRecords;
    std::vector<int32_t> sampleRootKeys;
    std::vector<SampleCopy> sampleCopies;
    size_t tempFiles = 0;
  } start_;
  std::vector<int32_t> objectPatches_;                 // patches this object wrote, in order
  std::vector<int32_t> allPatches_;                    // patches this output object wrote
  std::vector<std::string> objectCopies_;              // sample copies made for this object
  std::vector<std::string> runCopies_;                 // sample copies of objects taken, and level copies
  std::vector<std::pair<std::string, ByteBuffer>> objectHeaders_;  // sample headers before retuning
  // The first 1024 bytes of each sample file as they were before this output object first retuned it:
  // a later copy of the sample starts from them.
  std::map<std::string, ByteBuffer> originalHeaders_;
  sfio::HeadCacheScope headScope_;  // sample headers read once per run (samples/fileio.h)
  bool returningObject_ = false;  // inside ReturnObject (a WriteFiles from there is not the run's last)
  // The uses of each sample number by tones and rhythm keys that play it directly.
  std::map<int32_t, int32_t> DirectSampleUses() const;
  int32_t droppedInObject_ = 0, droppedTotal_ = 0;
  std::vector<std::string> droppedNotes_;  // the zones of the object at hand not placed, and why
  std::vector<std::string> logNotes_;      // log entries not yet written (NoteInLog)
  // XV-5080: the PT blocks placed in the image being filled, by sample entry, and how their zone plays
  // it: looped or not, and the zone's own loop (frames, the end played; -1 when the zone names none and
  // plays the entry's). Before the image is written each entry plays as its zones ask: the entry takes
  // the first zone's way, and every other way of playing it gets a copy of the file with an entry of its
  // own (a one-shot for unlooped zones, the zone's points for a loop of its own).
  struct XVBlockUse {
    int64_t pt = 0;
    int block = 0;
    bool looped = false;
    int32_t loopStart = -1, loopEnd = -1;
  };
  std::map<int32_t, std::vector<XVBlockUse>> xvSampleUses_;
  void MakeXVOneShots(const std::filesystem::path& folder);
  // Zones placed without their sample files: during a trial of CanPlaceObject (nothing logged either),
  // and for the object that the trial found would be refused (until its ReturnObject).
  bool trial_ = false;
  bool withoutFiles_ = false;
  int32_t rhythmKitOfObject_ = -1;
};

}  // namespace velunor::roland
