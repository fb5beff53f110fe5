// Audio-CD access: the CD drives, a disc's table of contents, its tracks, and the ripping of a sector range,
// over the audio-CD library (platform/cdaudio.h). The classes add no audio processing: they turn the
// library's codes into raised errors, number drives and tracks from 1, derive times and sizes from sector
// numbers and compute the disc's CDDB identifier.
//
//   sector  one CD-DA frame of 2,352 bytes, 1/75 s; Offset = start sector + 150 (the 2-second lead-in)
//   errors  velunor::Error 29500 + code, source "<routine>.velunor":
//           code  library ("ripper") code          wrapper code
//           1     "CDRip Error"                    "CDRip Not Initialised."
//           2     "CDRip File Open Error"          "CD Buffer not open for reading."
//           3     ""                               "Invalid sector specified"
//           4     (none)                           ""
//           7     ""                               "Failed to create memory buffer to read CD to."
//           -1    "CDRip Jitter Error"             ""
//           0 raises nothing; any other code raises with an empty description.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cdaudio.h"

namespace velunor {

inline constexpr int32_t kCdRipErrorBase = 29500;

// Raises the error of a code (see above), or returns for the codes without one.
void RaiseCDRipError(std::string_view source, int32_t code, bool ripper);

// "m:ss.hh" with hundredths from the frames (frames * 60 / 75, rounded): 1, 2, 74 gives "1:02.59".
std::string FormatMSF(int32_t minutes, int32_t seconds, int32_t frames);
// 32-bit shifts: b <= 0 returns the value, b > 31 gives 0.
uint32_t ShiftLeftLong(uint32_t value, int32_t bits);
uint32_t ShiftRightLong(uint32_t value, int32_t bits);
// The sum of the decimal digits of a whole number.
int32_t SumDigits(int64_t value);

class cTocEntry {
 public:
  void SetEntry(int32_t drive, int32_t start, int32_t end, int32_t track, int32_t type);
  int32_t DriveIndex() const { return drive_; }
  int32_t StartSector() const { return start_; }
  int32_t EndSector() const { return end_; }
  int32_t TrackNumber() const { return track_; }
  int32_t TOCEntryType() const { return type_; }
  int32_t Offset() const { return start_ + 150; }
  int64_t SizeBytes() const { return static_cast<int64_t>(end_ - start_) * kCdSectorBytes; }
  int32_t StartTimeMinutes() const { return Offset() / 4500; }
  int32_t StartTimeSeconds() const { return (Offset() / 75) % 60; }
  int32_t StartTimeFrames() const { return Offset() % 75; }
  int32_t LengthMinutes() const { return (end_ - start_) / 4500; }
  int32_t LengthSeconds() const { return ((end_ - start_) / 75) % 60; }
  int32_t LengthFrames() const { return (end_ - start_) % 75; }
  std::string FormattedStartTime() const;
  std::string FormattedLength() const;

 private:
  int32_t drive_ = 0, start_ = 0, end_ = 0, track_ = 0, type_ = 0;
};

class cToc {
 public:
  cToc() : lib_(&SystemCdLibrary()) {}
  explicit cToc(CdLibrary& library) : lib_(&library) {}
  void fInit(int32_t driveIndex);
  void Refresh();
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // Track n from 1 (the key "T" + n); another n is an invalid call (error 5).
  const cTocEntry& Entry(int32_t n) const;
  uint32_t CDDBId() const { return cddbId_; }
  int32_t TotalLengthSectors() const { return totalSectors_; }
  int32_t TotalLengthSeconds() const { return totalSectors_ / 75; }
  std::string CDDBQuery() const;

 private:
  void ComputeCDDBId();
  CdLibrary* lib_;
  int32_t drive_ = 0;
  std::vector<cTocEntry> entries_;
  int32_t totalSectors_ = 0;
  uint32_t cddbId_ = 0;
};

class cDrive {
 public:
  cDrive() : lib_(&SystemCdLibrary()) {}
  explicit cDrive(CdLibrary& library) : lib_(&library) {}
  void fInit(int32_t index);
  void Refresh() { fInit(index_); }
  void Apply();
  int32_t Index() const { return index_; }
  std::string Name() const;
  std::shared_ptr<cToc> TOC();
  bool IsUnitReady();
  bool IsAudioPlaying();
  void EjectCD();
  void CloseCD();
  void PlayCDTrack(int32_t track);  // from 1
  void PauseCD();
  void UnpauseCD();
  void StopCD();

  // The reading parameters; an assignment that changes a value marks the record for Apply.
  int32_t ReadSectors() const { return p_.ReadSectors; }
  void SetReadSectors(int32_t v) { Set(p_.ReadSectors, v); }
  int32_t ReadOverlap() const { return p_.ReadOverlap; }
  void SetReadOverlap(int32_t v) { Set(p_.ReadOverlap, v); }
  int32_t BlockCompare() const { return p_.BlockCompare; }
  void SetBlockCompare(int32_t v) { Set(p_.BlockCompare, v); }
  int32_t StartOffset() const { return p_.StartOffset; }
  void SetStartOffset(int32_t v) { Set(p_.StartOffset, v); }
  int32_t EndOffset() const { return p_.EndOffset; }
  void SetEndOffset(int32_t v) { Set(p_.EndOffset, v); }
  int32_t CDSpeed() const { return p_.CDSpeed; }
  void SetCDSpeed(int32_t v) { Set(p_.CDSpeed, v); }
  int32_t SpinUpTime() const { return p_.SpinUpTime; }
  void SetSpinUpTime(int32_t v) { Set(p_.SpinUpTime, v); }
  int16_t Retries() const { return p_.Retries; }
  void SetRetries(int16_t v) { Set(p_.Retries, v); }
  int32_t DriveType() const { return p_.DriveType; }
  void SetDriveType(int32_t v) { Set(p_.DriveType, v); }
  int32_t RippingMethod() const { return p_.RippingMethod; }
  void SetRippingMethod(int32_t v) { Set(p_.RippingMethod, v); }
  bool Changed() const { return changed_; }

 private:
  template <class T>
  void Set(T& field, T v) {
    if (field != v) {
      field = v;
      changed_ = true;
    }
  }
  void MakeActive();
  CdLibrary* lib_;
  int32_t index_ = 0;
  CdDriveParams p_;
  bool changed_ = false;
};

// Each object works on the library it was made with (the system's by default); the drives and tables of
// contents it hands out use the same one.
class cCDRip {
 public:
  cCDRip() : lib_(&SystemCdLibrary()) {}
  explicit cCDRip(CdLibrary& library) : lib_(&library) {}
  // settingsPath: the library's settings file, or a CD image file that stands for the one drive.
  void Create(const std::string& settingsPath);
  bool Initialised() const { return initialised_; }
  int32_t CDDriveCount() const;
  std::shared_ptr<cDrive> CDDrive(int32_t index) const;  // from 1
  int32_t ActiveCDDriveIndex() const;
  int32_t Version() const;

 private:
  CdLibrary* lib_;
  bool initialised_ = false;
};

class cCDTrackRipper {
 public:
  cCDTrackRipper() : lib_(&SystemCdLibrary()) {}
  explicit cCDTrackRipper(CdLibrary& library) : lib_(&library) {}
  ~cCDTrackRipper();
  cCDTrackRipper(const cCDTrackRipper&) = delete;
  cCDTrackRipper& operator=(const cCDTrackRipper&) = delete;

  void CreateForTrack(const cTocEntry& entry);
  void CreateForSection(int32_t drive, int32_t start, int32_t end);
  bool OpenRipper();
  // One chunk into the read buffer; false when nothing more comes (ReadBufferSize is then what the last
  // call delivered, 0 after a closed rip).
  bool Read();
  bool CloseRipper();
  const uint8_t* ReadBufferPtr() const { return buffer_.empty() ? nullptr : buffer_.data(); }
  int32_t ReadBufferSize() const { return readSize_; }
  int32_t PercentComplete() const { return percent_; }
  int32_t JitterErrorCount() const { return jitter_; }
  int32_t StartSector() const { return start_; }
  int32_t EndSector() const { return end_; }

 private:
  bool CreateBuffer(int32_t bytes);
  CdLibrary* lib_;
  int32_t start_ = 0, end_ = 0, drive_ = 0;
  bool open_ = false;
  std::vector<uint8_t> buffer_;
  int32_t readSize_ = 0, percent_ = 0, jitter_ = 0;
};

}  // namespace velunor
