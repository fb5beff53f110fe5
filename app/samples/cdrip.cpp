/*
 * Rips one track or a whole audio CD into sample files. RipAudioCD splits the source into drive
 * and track, opens the drive, reads its table of contents and calls RipTrack for each track in
 * range. RipTrack streams the audio behind a provisional header and completes that header once the
 * length is known. Its TrackEnd result tells the loop whether to go on, ask the user or stop.
 */
#include "samples/cdrip.h"

#include <filesystem>

#include "devices/cdaudio.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/fileio.h"
#include "samples/writer.h"
#include "foundation/question.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

std::string TwoDigits(int32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Splits a source into its drive part and the track number of a "Track NN" item (0: the whole disc).
void SplitSource(const std::string& source, std::string& drive, int32_t& track) {
  // These values stand whenever the last part is not a track item. "D:\Track 07" gives drive "D:"
  // and track 7, while "Track 07.cda" does not end in two digits and is taken whole as a drive
  // name.
  drive = source;
  track = 0;
  const size_t cut = source.find_last_of("\\/");
  const std::string tail = cut == std::string::npos ? source : source.substr(cut + 1);
  if (tail.rfind("Track ", 0) != 0 || tail.size() < 8) return;
  const std::string digits = tail.substr(tail.size() - 2);
  if (!std::isdigit(static_cast<unsigned char>(digits[0])) || !std::isdigit(static_cast<unsigned char>(digits[1])))
    return;
  track = std::stoi(digits);
  drive = cut == std::string::npos ? std::string() : source.substr(0, cut);
}

// The drive the source names: a CD image stands for its own drive; a device is looked up by name.
std::shared_ptr<cDrive> OpenDrive(cCDRip& rip, const std::string& drive) {
  if (IsCdImagePath(drive)) {
    rip.Create(drive);
    return rip.CDDrive(1);
  }
  rip.Create((DataFolder() / "cdrip.ini").string());
  // A source of just "Track 07" has no drive part, so the first drive is used, or none if there is
  // no drive.
  if (drive.empty()) return rip.CDDriveCount() > 0 ? rip.CDDrive(1) : nullptr;
  for (int32_t i = 1; i <= rip.CDDriveCount(); ++i) {
    auto d = rip.CDDrive(i);
    if (d->Name() == drive) return d;
  }
  throw Error(err::kPathNotFound, "No CD drive " + drive, "RipAudioCD");
}

// After kDone and kSkipped the next track follows, kStopped makes the caller ask whether to go on,
// and kEnd ends the whole rip without asking.
enum class TrackEnd { kDone, kSkipped, kStopped, kEnd };

TrackEnd RipTrack(Asker& asker, const cTocEntry& entry, const std::string& folder, const std::string& ext,
                  int32_t target, const std::string& statusText) {
  std::string path = WithSlash(folder) + "Track " + TwoDigits(entry.TrackNumber()) + ext;
  const int32_t answer = CheckTargetFile(asker, path, ext, kYesNoCancel);
  // Cancelling at the question about the target file ends the whole rip; an answer that does not
  // allow writing skips just this track.
  if (answer == tfc::kCancel) return TrackEnd::kEnd;
  if (answer != tfc::kWrite && answer != tfc::kYesToAll) return TrackEnd::kSkipped;
  SetStatusText(asker, statusText + "\r\nRipping Track " + std::to_string(entry.TrackNumber()) + " to " + path + "...");
  cCDTrackRipper ripper;
  ripper.CreateForTrack(entry);
  if (!ripper.OpenRipper()) return TrackEnd::kSkipped;
  SampleInfo r;
  r.Channels = 2;
  r.SampleRate = 44100;
  r.Bits = 16;
  // The length is unknown until the track has been read, so this value only fills the field. The
  // header is written now to fix where the audio starts.
  r.DataSize = 777;
  ByteBuffer header, chunk;
  WriteSampleHeader(header, chunk, 1, r, target, 0);
  SampleFileOutput out(path);
  sfio::WriteAt(out.file(), 0, header.span());
  int64_t at = static_cast<int64_t>(header.size());
  // AIFF and .ksf hold big-endian samples, so each block is swapped before it is written; for WAV
  // the blocks go out as read.
  const bool swap = target == ft::kAif || target == ft::kTritonSample;
  bool stopped = false;
  while (ripper.Read()) {
    // A read that brings no bytes writes nothing, but progress and the cancel check still run, so
    // the user can stop during it.
    if (ripper.ReadBufferSize() > 0) {
      ByteBuffer part(ripper.ReadBufferPtr(), static_cast<size_t>(ripper.ReadBufferSize()));
      if (swap) SwapSampleBytes(part, 16);
      sfio::WriteAt(out.file(), at, part.span());
      at += static_cast<int64_t>(part.size());
    }
    SetStatusPercent(asker, ripper.PercentComplete());
    ShowStatus(asker, 0);
    if (CheckCancelPressed(asker)) {
      stopped = true;
      break;
    }
  }
  ripper.CloseRipper();
  if (stopped) return TrackEnd::kStopped;  // the temporary file goes with out
  r.DataStart = static_cast<int32_t>(header.size());
  // at is the offset after the last block written. With a 44-byte header and at = 176444, the
  // audio is 176400 bytes, one second of 16-bit stereo at 44100 Hz.
  r.DataSize = static_cast<int32_t>(at - r.DataStart);
  ByteBuffer none;
  int32_t after = 0;
  WriteSampleData(asker, path, out.file(), r, header, none, chunk, target, after, 0);
  // The file takes its final place only here, so every earlier return leaves no new track file.
  out.Commit();
  return TrackEnd::kDone;
}

}  // namespace

int32_t RipAudioCD(Asker& asker, const std::string& destFolder, const std::string& source, int32_t targetType) {
  // Checked before the drive is opened, because RipTrack chooses the byte order and header from
  // this type.
  if (targetType != ft::kWav && targetType != ft::kAif && targetType != ft::kTritonSample)
    throw Error(err::kInvalidCall, "Audio CD tracks rip into WAV, AIFF or .ksf files only", "RipAudioCD");
  std::string drivePart;
  int32_t only = 0;
  SplitSource(source, drivePart, only);
  cCDRip rip;
  auto drive = OpenDrive(rip, drivePart);
  // With no drive or no ready disc nothing is created or shown, and the result is the same 2 as
  // after a rip.
  if (!drive || !drive->IsUnitReady()) return 2;
  auto toc = drive->TOC();
  const std::string ext = FileTypeExtensionOf(targetType);
  std::string folder = destFolder;
  std::string text;
  int32_t first = 1, last = toc->Count();
  if (only > 0) {
    first = last = only;
    text = "Ripping Audio Track " + std::to_string(only) + "...";
  } else {
    // A whole disc goes into its own "Audio CD" subfolder, while a single track is written
    // directly into destFolder.
    folder = WithSlash(destFolder) + "Audio CD";
    MakeFolder(folder, true);
    text = "Ripping Audio CD, total " + std::to_string(toc->Count()) + " tracks...";
  }
  ShowStatus(asker, 1, text, true);
  const StatusCloser close{asker};
  for (int32_t n = first; n <= last; ++n) {
    const TrackEnd end = RipTrack(asker, toc->Entry(n), folder, ext, targetType, text);
    if (end == TrackEnd::kEnd) break;
    // Only kOK moves on to the next track. The stopped track is not resumed, and tracks finished
    // before it remain.
    if (end == TrackEnd::kStopped &&
        asker.Message("Do you want to continue ripping thie Audio CD?", kOKCancel | kQuestion) != kOK)
                break;
  }
  return 2;
}

}  // namespace velunor
