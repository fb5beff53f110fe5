// The family walks of the media families that this layer lists itself: Roland S-700 disks (14), S-50/S-550
// disks (26), Ensoniq disks (12), Kurzweil FAT16 volumes (13), MPC volumes (8, with its partitions and
// programs), Synclavier volumes (9), Emulator II disks (27), Macintosh HFS disks (15) and WaveFrame disks
// (352). MediaWalks is the table of every family walk of this layer that the listings run.
#pragma once

#include <cstdint>
#include <string>

#include "directory/cdirectory.h"
#include "directory/listing.h"
#include "formats/soft/soft_extract.h"
#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// The family walks of this layer: the families above, those of directory/walk_media.h, the Emax bank
// files' and the Fantom files'. Built on first use.
const FamilyWalks& MediaWalks();

// The WaveFrame disk of an instrument as the WaveFrame extractor reads it: the disk's listed items (from
// WalkWaveFrameDisk) and the disk's blocks read as the preview reads them, their questions put to the asker
// (which must outlive the medium).
soft::WaveFrameMedium WaveFrameDiskMedium(Asker& asker);

// The walks one by one, for tests and for callers that list a single family.
DirectoryList WalkS700Disk(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkS50Disk(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkEnsoniqDisk(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkKurzweilDisk(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkMpcDisk(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkSynclavierDisk(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkEmulatorIIDisk(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkMacDisk(Asker& asker, CDirectory& node, const std::string& devicePart);
// WaveFrame disks (352): the instruments (357), then the signals (358), of the disk's file records.
DirectoryList WalkWaveFrameDisk(Asker& asker, CDirectory& node, const std::string& devicePart);

// The tracks of the audio CD (360) whose drive the node's path names; none when the drive is not ready.
DirectoryList ListAudioCDTracks(const CDirectory& node);

// Fantom .svd files (305) and the groups, patches and tones inside them (318 to 325).
DirectoryList WalkSvdContents(Asker& asker, CDirectory& node, const std::string& devicePart);

// WaveFrame record fields: a zero byte, the field's name, one separator, the value up to the next zero byte.
// The value of a field, at most width characters, trimmed; "" when the field is missing.
std::string WaveFrameField(const std::string& record, const std::string& field, size_t width);
int64_t GetWaveFrameSize(const std::string& record);        // "Size", decimal
int32_t GetWaveFrameChannels(const std::string& record);    // "NumberOfChannels", one digit
int64_t GetWaveFrameSiblingUfn(const std::string& record);  // "SiblingUfns", up to 12 hexadecimal digits
// The disk's signature: the sum of block 0's 256 little-endian words, kept to 15 bits.
int32_t WaveFrameDiskSignature(const ByteBuffer& block0);
// The first blocks of the disk's directory areas, from the settings store (section "WaveFrame Drives",
// under the signature); a disk without a stored list is scanned once and its list stored. An entry that is
// not a number counts as block 0. The scan's reads and its Cancel question go to the asker.
std::vector<int64_t> WaveFrameDirectoryAreas(Asker& asker, const std::string& dev, const ByteBuffer& block0);

// A device part as the block readers take it: an image path written without braces gets them.
std::string BracedDevicePart(const std::string& devicePart);

}  // namespace velunor
