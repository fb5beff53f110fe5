// The tracks of an audio CD: the node's path names the drive (a CD image file stands for its own drive;
// anything else is the first drive of the machine's CD library).
#include <algorithm>

#include "devices/cdaudio.h"
#include "directory/listing.h"
#include "directory/media_walks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"

namespace velunor {

DirectoryList ListAudioCDTracks(const CDirectory& node) {
  DirectoryList out;
  try {
    cCDRip rip;
    rip.Create(IsCdImagePath(node.Path) ? node.Path : (DataFolder() / "cdrip.ini").string());
    if (!rip.Initialised() || rip.CDDriveCount() < 1) return out;
    const std::shared_ptr<cDrive> drive = rip.CDDrive(1);
    if (!drive || !drive->IsUnitReady()) return out;
    const std::shared_ptr<cToc> toc = drive->TOC();
    for (int32_t n = 1; toc && n <= toc->Count(); ++n) {
      const cTocEntry& e = toc->Entry(n);
      auto d = CDirectory::Create();
      d->Name = std::string("Track ") + (e.TrackNumber() < 10 ? "0" : "") + std::to_string(e.TrackNumber());
      d->Path = node.Path;
      d->FileLoc = n - 1;
      d->FileSize = int32_t(std::clamp<int64_t>(e.SizeBytes(), 0, INT32_MAX));
      d->FileType = ft::kAudioCdTrack;
      d->UserString = e.FormattedStartTime();
      out.push_back(d);
    }
  } catch (const Error& e) {
    // A drive that cannot be opened or read lists no tracks.
    WriteLog("Audio CD: " + e.description());
    out.clear();
  }
  return out;
}

}  // namespace velunor
