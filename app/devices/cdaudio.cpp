// Audio-CD classes over the audio-CD library (see cdaudio.h).
#include "devices/cdaudio.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <span>

#include "foundation/error.h"
#include "foundation/numbers.h"

namespace velunor {

namespace {

constexpr const char* kProgramFileName = "velunor";

struct CodeText {
  int32_t code;
  const char* text;
};

// The messages of the ripping library's codes and of its wrapper's; a code without one is raised with "".
constexpr CodeText kRipperTexts[] = {{1, "CDRip Error"}, {2, "CDRip File Open Error"}, {-1, "CDRip Jitter Error"}};
constexpr CodeText kWrapperTexts[] = {{1, "CDRip Not Initialised."},
                                      {2, "CD Buffer not open for reading."},
                                      {3, "Invalid sector specified"},
                                      {7, "Failed to create memory buffer to read CD to."}};

const char* TextOfCode(std::span<const CodeText> texts, int32_t code) {
  for (const CodeText& t : texts)
    if (t.code == code) return t.text;
  return "";
}

}  // namespace

void RaiseCDRipError(std::string_view source, int32_t code, bool ripper) {
  // 0 is success for both; the ripper's 4 is not an error either.
  if (code == 0 || (ripper && code == 4)) return;
  const char* text = ripper ? TextOfCode(kRipperTexts, code) : TextOfCode(kWrapperTexts, code);
  // Both code sets share one base, so the number alone does not tell them apart: code 1 is 29501
  // from either side and only the text differs. Code -1 gives 29499, just below the base.
  throw Error(kCdRipErrorBase + code, text, std::string(source) + "." + kProgramFileName);
}

std::string FormatMSF(int32_t minutes, int32_t seconds, int32_t frames) {
  char s[48];
  // Frames 0 to 74 map to 0 to 59 (74 * 60 / 75 = 59.2, so 59); the last field therefore stays at
  // two digits and nothing carries into the seconds.
  const int hundredths = static_cast<int>(RoundHalfEven(frames * 60.0 / 75.0));
  std::snprintf(s, sizeof s, "%d:%02d.%02d", minutes, seconds, hundredths);
  return s;
}

uint32_t ShiftLeftLong(uint32_t value, int32_t bits) {
  if (bits <= 0) return value;
  // C++ leaves a shift of a 32-bit value by 32 or more undefined, so those counts are answered
  // before the shift is reached.
  if (bits > 31) return 0;
  return value << bits;
}

uint32_t ShiftRightLong(uint32_t value, int32_t bits) {
  if (bits <= 0) return value;
  if (bits > 31) return 0;
  return value >> bits;
}

// The sign is dropped first, so 125 and -125 both give 8; zero skips the loop and gives 0.
int32_t SumDigits(int64_t value) {
  if (value < 0) value = -value;
  int32_t sum = 0;
  for (; value > 0; value /= 10) sum += static_cast<int32_t>(value % 10);
  return sum;
}

// ---- cTocEntry ------------------------------------------------------------------------------------------

void cTocEntry::SetEntry(int32_t drive, int32_t start, int32_t end, int32_t track, int32_t type) {
  drive_ = drive;
  start_ = start;
  end_ = end;
  track_ = track;
  type_ = type;
}

std::string cTocEntry::FormattedStartTime() const {
  return FormatMSF(StartTimeMinutes(), StartTimeSeconds(), StartTimeFrames());
}

std::string cTocEntry::FormattedLength() const { return FormatMSF(LengthMinutes(), LengthSeconds(), LengthFrames()); }

// ---- cToc -----------------------------------------------------------------------------------------------

void cToc::fInit(int32_t driveIndex) {
  // The old table is dropped before the disc is read, so if ReadToc raises, the object is empty
  // and does not still describe the previous disc.
  entries_.clear();
  totalSectors_ = 0;
  cddbId_ = 0;
  drive_ = driveIndex;
  CdLibrary& lib = *lib_;
  // The drive is not selected here: Refresh, cDrive::TOC and CreateForSection each make it active
  // before they call fInit.
  RaiseCDRipError("cCDToc.fInit", lib.ReadToc(), true);
  const int32_t count = lib.GetNumTocEntries();
  if (count <= 0) return;
  std::vector<CdTocRecord> records;
  // One record more than there are tracks is read, because a track ends where the next record
  // starts. With two tracks, records 0 to 2 are read and record 2 supplies the end of the second.
  for (int32_t i = 0; i <= count; ++i) records.push_back(lib.GetTocEntry(i));
  for (int32_t i = 0; i < count; ++i) {
    cTocEntry e;
    const auto& r = records[static_cast<size_t>(i)];
    e.SetEntry(drive_, r.StartSector, records[static_cast<size_t>(i) + 1].StartSector, r.TrackNumber, r.Flag);
    entries_.push_back(e);
  }
  // The 150 puts the total on the same origin as cTocEntry::Offset, so the two can be subtracted.
  // It has to be set before ComputeCDDBId, which reads it.
  totalSectors_ = records.back().StartSector + 150;
  ComputeCDDBId();
}

void cToc::Refresh() {
  (*lib_).SetActiveCDROM(drive_);
  fInit(drive_);
}

// The reference points into entries_, so the next fInit or Refresh of this table invalidates it.
const cTocEntry& cToc::Entry(int32_t n) const {
  if (n < 1 || n > Count()) throw Error(err::kInvalidCall, "Invalid procedure call or argument: no entry T" + std::to_string(n), "cCDToc.Entry");
  return entries_[static_cast<size_t>(n) - 1];
}

// The identifier packs the digit sum of the start seconds (modulo 255) from bit 24, the playing
// seconds from bit 8 and the track count at the bottom. One track at sector 0 with a closing
// record at 300000: it starts at second 2, the total is 300150 sectors or 4002 s, so the fields
// are 2, 4000 (0xFA0) and 1, giving 0x020FA001.
void cToc::ComputeCDDBId() {
  if (entries_.empty()) return;
  int64_t n = 0;
  for (const auto& e : entries_) n += SumDigits(static_cast<int64_t>(e.StartTimeMinutes()) * 60 + e.StartTimeSeconds());
  const auto& first = entries_.front();
  const int64_t t = static_cast<int64_t>(totalSectors_ / 4500) * 60 + (totalSectors_ / 75) % 60 -
                    (static_cast<int64_t>(first.StartTimeMinutes()) * 60 + first.StartTimeSeconds());
  cddbId_ = ShiftLeftLong(static_cast<uint32_t>(n % 255), 24) | ShiftLeftLong(static_cast<uint32_t>(t), 8) |
            static_cast<uint32_t>(Count());
}

std::string cToc::CDDBQuery() const {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", cddbId_);
  std::string q = "cddb query " + std::string(hex) + " " + std::to_string(Count()) + " ";
  for (const auto& e : entries_) q += std::to_string(e.Offset()) + " ";
  q += std::to_string(TotalLengthSeconds());
  return q;
}

// ---- cDrive ---------------------------------------------------------------------------------------------

void cDrive::MakeActive() { (*lib_).SetActiveCDROM(index_); }

void cDrive::fInit(int32_t index) {
  // Edits not yet applied are lost here: the mark is cleared and p_ is filled again from the
  // library, which is also what Refresh does.
  changed_ = false;
  index_ = index;
  MakeActive();
  RaiseCDRipError("cCDDriveInfo.fInit", (*lib_).GetCDROMParameters(p_), true);
}

void cDrive::Apply() {
  if (!changed_) return;
  MakeActive();
  RaiseCDRipError("cCDDriveInfo.Apply", (*lib_).SetCDROMParameters(p_), true);
  // The mark is cleared only after the library took the values; if the call above raises, it stays
  // set and a later Apply sends them again.
  changed_ = false;
}

std::string cDrive::Name() const {
  const auto nul = p_.Name.find('\0');
  if (nul == std::string::npos || nul + 1 == p_.Name.size()) return p_.Name;
  return p_.Name.substr(0, nul);
}

// Each call reads the disc anew into a separate table. The table keeps a pointer to the library,
// not to this drive, so it may outlive the drive but not the library.
std::shared_ptr<cToc> cDrive::TOC() {
  MakeActive();
  auto toc = std::make_shared<cToc>(*lib_);
  toc->fInit(index_);
  return toc;
}

bool cDrive::IsUnitReady() {
  MakeActive();
  return (*lib_).IsUnitReady();
}

bool cDrive::IsAudioPlaying() {
  MakeActive();
  return (*lib_).IsAudioPlaying();
}

void cDrive::EjectCD() {
  MakeActive();
  (*lib_).EjectCD(true);
}

void cDrive::CloseCD() {
  MakeActive();
  (*lib_).EjectCD(false);
}

void cDrive::PlayCDTrack(int32_t track) {
  RaiseCDRipError("cCDDriveInfo.PlayCDTrack", (*lib_).PlayTrack(track - 1), true);
}

void cDrive::PauseCD() { RaiseCDRipError("cCDDriveInfo.PauseCD", (*lib_).PauseCD(true), true); }
void cDrive::UnpauseCD() { RaiseCDRipError("cCDDriveInfo.UnpauseCD", (*lib_).PauseCD(false), true); }
void cDrive::StopCD() { RaiseCDRipError("cCDDriveInfo.StopCD", (*lib_).StopPlayTrack(), true); }

// ---- cCDRip ---------------------------------------------------------------------------------------------

void cCDRip::Create(const std::string& settingsPath) {
  if (initialised_) return;
  const int32_t r = (*lib_).Init(settingsPath);
  // Only 0 counts as initialised. Code 4 raises nothing, yet leaves the flag false, so
  // Initialised() tells the outcome after a quiet return.
  if (r == 0) initialised_ = true;
  RaiseCDRipError("cCDDriveRip_Create", r, true);
}

int32_t cCDRip::CDDriveCount() const {
  if (!initialised_) RaiseCDRipError("cCDRip.CDDriveCount", 1, false);
  return (*lib_).GetNumCDROM();
}

// Fetching a drive has a side effect despite the const: fInit makes it the library's active drive
// and reads its parameters.
std::shared_ptr<cDrive> cCDRip::CDDrive(int32_t index) const {
  auto d = std::make_shared<cDrive>(*lib_);
  d->fInit(index - 1);
  return d;
}

int32_t cCDRip::ActiveCDDriveIndex() const { return (*lib_).GetActiveCDROM() + 1; }
int32_t cCDRip::Version() const { return (*lib_).Version(); }

// ---- cCDTrackRipper -------------------------------------------------------------------------------------

cCDTrackRipper::~cCDTrackRipper() {
  // CloseRipper can raise, and an exception leaving a destructor would terminate the program.
  try {
    CloseRipper();
  } catch (...) {
  }
}

void cCDTrackRipper::CreateForTrack(const cTocEntry& entry) {
  if (!CloseRipper()) return;
  start_ = entry.StartSector();
  end_ = entry.EndSector();
  drive_ = entry.DriveIndex();
}

void cCDTrackRipper::CreateForSection(int32_t drive, int32_t start, int32_t end) {
  if (!CloseRipper()) return;
  // The range is emptied first, so a failed disc read or a refused section leaves 0 to 0 and not
  // the previous range.
  start_ = end_ = 0;
  drive_ = drive;
  (*lib_).SetActiveCDROM(drive);
  cToc toc(*lib_);
  toc.fInit(drive);
  const int32_t total = toc.TotalLengthSectors();
  if (start >= 0 && start < total && start < end && end < total) {
    start_ = start;
    end_ = end;
    return;
  }
  RaiseCDRipError("CreateForSection", 3, false);
}

bool cCDTrackRipper::CreateBuffer(int32_t bytes) {
  if (bytes <= 1) return false;
  if (buffer_.size() == static_cast<size_t>(bytes)) return true;
  // The old buffer is given up before the new one is requested, so the two need not fit in memory
  // together; after a failed allocation the buffer is empty.
  buffer_.clear();
  buffer_.shrink_to_fit();
  try {
    buffer_.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool cCDTrackRipper::OpenRipper() {
  if (!CloseRipper()) return false;
  CdLibrary& lib = *lib_;
  lib.SetActiveCDROM(drive_);
  percent_ = 0;
  int32_t size = 0;
  const int32_t r = lib.OpenRipper(size, start_, end_);
  RaiseCDRipError("cCDTrackRipper.OpenRipper", r, true);
  // Reached with a nonzero r only for code 4, as the other codes have raised above.
  if (r != 0) return false;
  if (size > 0 && size <= (64 << 20) && CreateBuffer(size)) {
    open_ = true;
    jitter_ = 0;
    return true;
  }
  // The library's rip is open but open_ is still false, so this class's own CloseRipper would do
  // nothing; the library is closed directly before the error is raised.
  lib.CloseRipper();
  RaiseCDRipError("cCDTrackRipper.CreateBuffer", 7, false);
  return false;
}

bool cCDTrackRipper::Read() {
  if (!open_) {
    readSize_ = 0;
    return false;
  }
  CdLibrary& lib = *lib_;
  int32_t bytes = 0;
  const int32_t r = lib.RipChunk(buffer_.data(), bytes, false);
  // The library never delivers more than the buffer holds; a count outside it is cut to it.
  readSize_ = std::clamp<int32_t>(bytes, 0, static_cast<int32_t>(buffer_.size()));
  // Taken before the switch, since some of its cases close the rip.
  percent_ = lib.GetPercentCompleted();
  switch (r) {
    case 1:
    case 2:
      CloseRipper();
      RaiseCDRipError("cCDTrackRipper.Read", r, true);
      return false;
    // The rip is finished, but this chunk still counts: closing leaves buffer_ and readSize_
    // alone, so the caller gets true and the data. The next Read finds the rip closed and returns
    // false with size 0.
    case 4:
      CloseRipper();
      return true;
    case 0:
    case 3:
    case 5:
      return true;
    default:
      return false;
  }
}

bool cCDTrackRipper::CloseRipper() {
  if (!open_) return true;
  // Cleared before the library is called, so if closing raises, a second call (the destructor's,
  // for one) does not close again.
  open_ = false;
  CdLibrary& lib = *lib_;
  jitter_ = lib.GetNumberOfJitterErrors();
  const int32_t r = lib.CloseRipper();
  RaiseCDRipError("cCDTrackRipper.CloseRipper", r, true);
  return r == 0;
}

}  // namespace velunor
