// The audio-CD library: the calls through which the CD classes (devices/cdaudio.h) reach CD drives and CD
// images, with the library's own result codes:
//
//   0 done; 1 failure; 2 the drive or image could not be opened.
//   RipChunk: 0 a chunk delivered and more to come, 4 the last chunk delivered, 1 or 2 failure.
//
// Sector numbers are the disc's logical sector numbers (track 1 usually starts at 0; the lead-in's 150
// sectors are not counted). The implementation is libcdio: it opens CD drives and the image files libcdio
// knows (BIN/CUE, NRG, cdrdao TOC), and reads audio through libcdio-paranoia, falling back to plain audio
// sector reads where paranoia cannot open the source. Tests make the audio-CD objects with a CdLibrary of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velunor {

inline constexpr int32_t kCdSectorBytes = 2352;

// The reading parameters of one drive.
struct CdDriveParams {
  std::string Name;
  int32_t ReadSectors = 26;  // sectors per ripped chunk
  int32_t ReadOverlap = 3;
  int32_t BlockCompare = 16;
  int32_t StartOffset = 0;
  int32_t EndOffset = 0;
  int32_t CDSpeed = 0;       // 0: the drive's own speed
  int32_t SpinUpTime = 0;
  int32_t DriveType = 0;
  int32_t RippingMethod = 0;
  int16_t Retries = 20;      // paranoia retries of one sector
};

struct CdTocRecord {
  int32_t StartSector = 0;
  uint8_t Flag = 0;         // the track's control bits (4: data track)
  uint8_t TrackNumber = 0;  // 0xAA for the lead-out
};

class CdLibrary {
 public:
  virtual ~CdLibrary() = default;
  // settingsPath: a CD image file (.cue, .nrg, .toc, .bin, .iso) is the one drive; anything else lists the
  // system's CD drives.
  virtual int32_t Init(const std::string& settingsPath) = 0;
  virtual int32_t Version() = 0;
  virtual int32_t GetNumCDROM() = 0;
  virtual int32_t GetActiveCDROM() = 0;
  virtual void SetActiveCDROM(int32_t index) = 0;
  virtual int32_t GetCDROMParameters(CdDriveParams& params) = 0;
  virtual int32_t SetCDROMParameters(const CdDriveParams& params) = 0;
  virtual int32_t ReadToc() = 0;
  virtual int32_t GetNumTocEntries() = 0;
  // Entries 0 .. GetNumTocEntries(); the last is the lead-out.
  virtual CdTocRecord GetTocEntry(int32_t index) = 0;
  virtual bool IsUnitReady() = 0;
  virtual bool IsAudioPlaying() = 0;
  virtual void EjectCD(bool eject) = 0;
  virtual int32_t PlayTrack(int32_t trackIndex) = 0;
  virtual int32_t PauseCD(bool pause) = 0;
  virtual int32_t StopPlayTrack() = 0;
  // Opens a rip of sectors start .. end - 1 on the active drive; bufferBytes receives the chunk size.
  virtual int32_t OpenRipper(int32_t& bufferBytes, int32_t start, int32_t end) = 0;
  virtual int32_t RipChunk(uint8_t* buffer, int32_t& bytes, bool abort) = 0;
  virtual int32_t GetPercentCompleted() = 0;
  virtual int32_t GetNumberOfJitterErrors() = 0;
  virtual int32_t CloseRipper() = 0;
};

// The library of this machine (libcdio). The audio-CD objects take it unless they are made with another one
// (tests make them with a scripted library).
CdLibrary& SystemCdLibrary();

// True when the path names a CD image file by its extension.
bool IsCdImagePath(const std::string& path);

}  // namespace velunor
