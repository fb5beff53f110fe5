// The audio-CD library over libcdio and libcdio-paranoia (see cdaudio.h).
#include "platform/cdaudio.h"

#include <cdio/cdio.h>
#include <cdio/audio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <cdio/version.h>

#include <algorithm>
#include <cstring>

namespace velunor {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Global because the paranoia callback receives no user pointer. The count therefore belongs to
// the process, not to one library object, and OpenRipper resets it.
int g_jitter = 0;  // paranoia's reports of the running rip

// Runs inside the paranoia read in RipChunk. Only these five kinds of report count; the other
// progress messages are ignored.
void ParanoiaCallback(long, paranoia_cb_mode_t mode) {
  if (mode == PARANOIA_CB_SKIP || mode == PARANOIA_CB_DRIFT || mode == PARANOIA_CB_FIXUP_DROPPED ||
      mode == PARANOIA_CB_FIXUP_DUPED || mode == PARANOIA_CB_READERR)
    ++g_jitter;
}

// Holds one disc handle, cdio_, which Open creates on first need and later calls reuse. A rip is
// layered on top: drive_ borrows cdio_, and paranoia_ reads through drive_. Teardown therefore
// runs the other way, paranoia_, drive_, then cdio_.
class CdioLibrary : public CdLibrary {
 public:
  // This is a libcdio global, so the log level applies to the whole process.
  CdioLibrary() { cdio_loglevel_default = CDIO_LOG_ERROR; }
  ~CdioLibrary() override {
    CloseRipper();
    CloseDisc();
  }

  int32_t Init(const std::string& settingsPath) override {
    CloseRipper();
    CloseDisc();
    drives_.clear();
    params_.clear();
    if (IsCdImagePath(settingsPath)) {
      drives_.push_back(settingsPath);
    } else {
      // The list ends with a null pointer; the test of p also covers a null list, which leaves no
      // drives.
      char** list = cdio_get_devices(DRIVER_DEVICE);
      for (char** p = list; p && *p; ++p) drives_.emplace_back(*p);
      cdio_free_device_list(list);
    }
    for (const auto& d : drives_) {
      CdDriveParams p;
      p.Name = d;
      params_.push_back(p);
    }
    active_ = 0;
    return 0;
  }
  int32_t Version() override { return LIBCDIO_VERSION_NUM; }
  int32_t GetNumCDROM() override { return static_cast<int32_t>(drives_.size()); }
  int32_t GetActiveCDROM() override { return active_; }
  void SetActiveCDROM(int32_t index) override {
    // Selecting the current drive again keeps its open disc and any running rip.
    if (index == active_) return;
    CloseRipper();
    CloseDisc();
    active_ = index;
  }
  int32_t GetCDROMParameters(CdDriveParams& params) override {
    if (!ValidDrive()) return 2;
    params = params_[static_cast<size_t>(active_)];
    return 0;
  }
  int32_t SetCDROMParameters(const CdDriveParams& params) override {
    if (!ValidDrive()) return 2;
    params_[static_cast<size_t>(active_)] = params;
    // A speed of 0 or less is stored but not sent. The result reports only the storing, not
    // whether the drive took the speed.
    if (params.CDSpeed > 0 && Open()) cdio_set_speed(cdio_, params.CDSpeed);
    return 0;
  }

  int32_t ReadToc() override {
    toc_.clear();
    // Drops the cached handle so that the table is read from the disc now in the drive.
    CloseDisc();
    if (!Open()) return 2;
    const track_t first = cdio_get_first_track_num(cdio_);
    const track_t count = cdio_get_num_tracks(cdio_);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return 1;
    for (track_t t = first; t < first + count; ++t) {
      CdTocRecord r;
      r.StartSector = cdio_get_track_lsn(cdio_, t);
      r.TrackNumber = t;
      r.Flag = cdio_get_track_format(cdio_, t) == TRACK_FORMAT_AUDIO ? 0 : 4;
      if (r.StartSector == CDIO_INVALID_LSN) return 1;
      toc_.push_back(r);
    }
    // The lead-out goes last, so the end of the last track can be read from the record after it,
    // as for the other tracks.
    CdTocRecord out;
    out.StartSector = cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
    out.TrackNumber = 0xAA;
    if (out.StartSector == CDIO_INVALID_LSN) return 1;
    toc_.push_back(out);
    return 0;
  }
  // Leaves out the lead-out: a disc with 12 tracks has 13 records, this returns 12, and index 12
  // is the lead-out.
  int32_t GetNumTocEntries() override { return toc_.empty() ? 0 : static_cast<int32_t>(toc_.size()) - 1; }
  CdTocRecord GetTocEntry(int32_t index) override {
    if (index < 0 || static_cast<size_t>(index) >= toc_.size()) return {};
    return toc_[static_cast<size_t>(index)];
  }
  bool IsUnitReady() override {
    if (!Open()) return false;
    const track_t n = cdio_get_num_tracks(cdio_);
    return n != CDIO_INVALID_TRACK && n > 0;
  }
  bool IsAudioPlaying() override {
    if (!Open()) return false;
    cdio_subchannel_t sub;
    return cdio_audio_read_subchannel(cdio_, &sub) == DRIVER_OP_SUCCESS &&
           sub.audio_status == CDIO_MMC_READ_SUB_ST_PLAY;
  }
  void EjectCD(bool eject) override {
    if (!ValidDrive()) return;
    // The tray calls below address the drive by name, so the handles are released first. The next
    // call that needs the disc opens it again.
    CloseRipper();
    CloseDisc();
    const std::string& d = drives_[static_cast<size_t>(active_)];
    if (eject) cdio_eject_media_drive(d.c_str());
    else cdio_close_tray(d.c_str(), nullptr);
  }
  int32_t PlayTrack(int32_t trackIndex) override {
    if (!Open()) return 2;
    const track_t first = cdio_get_first_track_num(cdio_);
    // trackIndex counts from 0 and is added to the disc's first track number. Playback runs to the
    // start of the following track.
    const track_t t = static_cast<track_t>(first + trackIndex);
    msf_t start, end;
    if (!cdio_get_track_msf(cdio_, t, &start) || !cdio_get_track_msf(cdio_, static_cast<track_t>(t + 1), &end))
      return 1;
    return cdio_audio_play_msf(cdio_, &start, &end) == DRIVER_OP_SUCCESS ? 0 : 1;
  }
  int32_t PauseCD(bool pause) override {
    if (!Open()) return 2;
    const driver_return_code_t r = pause ? cdio_audio_pause(cdio_) : cdio_audio_resume(cdio_);
    return r == DRIVER_OP_SUCCESS ? 0 : 1;
  }
  int32_t StopPlayTrack() override {
    if (!Open()) return 2;
    return cdio_audio_stop(cdio_) == DRIVER_OP_SUCCESS ? 0 : 1;
  }

  int32_t OpenRipper(int32_t& bufferBytes, int32_t start, int32_t end) override {
    CloseRipper();
    if (!Open()) return 2;
    if (start < 0 || end <= start) return 1;
    const CdDriveParams& p = params_[static_cast<size_t>(active_)];
    // With 26 sectors the caller is told 26 * 2352 = 61152 bytes, the room RipChunk needs in its
    // buffer.
    chunkSectors_ = std::clamp(p.ReadSectors, 1, 1000);
    retries_ = std::max<int>(1, p.Retries);
    bufferBytes = chunkSectors_ * kCdSectorBytes;
    start_ = current_ = start;
    end_ = end;
    g_jitter = 0;
    drive_ = cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
    if (drive_ && cdio_cddap_open(drive_) == 0) {
      paranoia_ = cdio_paranoia_init(drive_);
      if (paranoia_) {
        // The full mode includes the never-skip bit, and the XOR clears it, so paranoia may give
        // up on a sector once its retries are spent.
        cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        cdio_paranoia_seek(paranoia_, start, SEEK_SET);
      }
    }
    // Without paranoia the drive object is of no use. Closing it must leave cdio_ alive, because
    // RipChunk then reads the sectors through that handle.
    if (!paranoia_ && drive_) {
      cdio_cddap_close_no_free_cdio(drive_);
      drive_ = nullptr;
    }
    open_ = true;
    return 0;
  }
  int32_t RipChunk(uint8_t* buffer, int32_t& bytes, bool abort) override {
    bytes = 0;
    if (!open_) return 1;
    // An abort ends the rip with the same code as the last chunk, but with bytes at 0.
    if (abort) return 4;
    // The last chunk may be shorter: 100 sectors in chunks of 26 come as 26, 26, 26 and 22, and
    // the fourth call returns 4.
    const int32_t n = std::min(chunkSectors_, end_ - current_);
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* dst = buffer + static_cast<size_t>(i) * kCdSectorBytes;
      if (paranoia_) {
        // The returned pointer refers to paranoia's own buffer, so the sector is copied out before
        // the next read.
        const int16_t* s = cdio_paranoia_read_limited(paranoia_, ParanoiaCallback, retries_);
        if (!s) return 1;
        std::memcpy(dst, s, kCdSectorBytes);
      } else if (cdio_read_audio_sectors(cdio_, dst, current_ + i, 1) != DRIVER_OP_SUCCESS) {
        return 1;
      }
      bytes += kCdSectorBytes;
    }
    current_ += n;
    return current_ >= end_ ? 4 : 0;
  }
  int32_t GetPercentCompleted() override {
    if (end_ <= start_) return 0;
    // Widened to 64 bits before the multiplication and rounded down: 50 of 300 sectors give 16.
    return static_cast<int32_t>(static_cast<int64_t>(current_ - start_) * 100 / (end_ - start_));
  }
  int32_t GetNumberOfJitterErrors() override { return g_jitter; }
  // Can be called with nothing open. The sector positions stay, so the percentage can still be
  // read afterwards.
  int32_t CloseRipper() override {
    if (paranoia_) cdio_paranoia_free(paranoia_);
    paranoia_ = nullptr;
    if (drive_) cdio_cddap_close_no_free_cdio(drive_);
    drive_ = nullptr;
    open_ = false;
    return 0;
  }

 private:
  bool ValidDrive() const { return active_ >= 0 && static_cast<size_t>(active_) < drives_.size(); }
  bool Open() {
    if (cdio_) return true;
    if (!ValidDrive()) return false;
    // DRIVER_UNKNOWN lets libcdio pick the driver itself, so the same call opens a drive or an
    // image.
    cdio_ = cdio_open(drives_[static_cast<size_t>(active_)].c_str(), DRIVER_UNKNOWN);
    return cdio_ != nullptr;
  }
  void CloseDisc() {
    if (cdio_) cdio_destroy(cdio_);
    cdio_ = nullptr;
  }

  std::vector<std::string> drives_;
  // Runs parallel to drives_: active_ indexes both, and Init fills them together.
  std::vector<CdDriveParams> params_;
  std::vector<CdTocRecord> toc_;
  int32_t active_ = 0;
  CdIo_t* cdio_ = nullptr;
  cdrom_drive_t* drive_ = nullptr;
  cdrom_paranoia_t* paranoia_ = nullptr;
  // Separate from paranoia_, which is null while a rip uses plain sector reads.
  bool open_ = false;
  // current_ is the next sector to deliver and end_ lies one past the last.
  int32_t chunkSectors_ = 26, start_ = 0, current_ = 0, end_ = 0;
  int retries_ = 20;
};

}  // namespace

bool IsCdImagePath(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  // The dot is kept and case is ignored, so "DISC.CUE" counts as an image.
  const std::string ext = Lower(path.substr(dot));
  return ext == ".cue" || ext == ".nrg" || ext == ".toc" || ext == ".bin" || ext == ".iso";
}

CdLibrary& SystemCdLibrary() {
  // Built on the first call and shared by all callers, so they also share the active drive and the
  // open disc.
  static CdioLibrary cdio;
  return cdio;
}

}  // namespace velunor
