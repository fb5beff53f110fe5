// Device detection: the sampler family of a device or disk image from the signatures its family leaves in
// the first blocks of the medium (blocks 0-2, and block 4608 for WaveFrame), the family of any path, and
// the catalogue location text of a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/paths.h"

namespace velunor {

class Asker;
struct BlockRoutes;

// The family code of a device path or virtual-drive path; 1 (PC) for a PC file path, a failed probe read
// or no signature. The probe reads put their questions to the asker.
int16_t GetDeviceType(Asker& asker, std::string_view path);
// The same over the caller's block routes (the form above takes ProgramBlockRoutes()).
int16_t GetDeviceType(const BlockRoutes& routes, Asker& asker, std::string_view path);
// (device code And 0xFFC0) / 64 for a device path, else GetDeviceType of the path.
int32_t GetPathDeviceFamily(Asker& asker, std::string_view path);
// The display name of a family ("Akai", "Mac HFS", ...); "" for other codes (PC included).
std::string FamilyName(int32_t familyCode);
// location + "*" + family + "*" + device name + "|" + rest for device and image paths (with the family's
// catalogue folder in front of rest); type + "|" + path for a PC file.
std::string MakeCatalogReference(std::string_view path, int32_t location);

// Texts stored with the two bytes of each 16-bit word swapped: for i = 0, 2, 4, ... while i <= count - 1
// and byte pos + i + 1 is not 0, append it, then stop at a zero byte pos + i or append it. Without a count
// (count < 0) the count is the 32-bit big-endian number at pos - 4. Bytes outside the buffer end the text.
std::string GetWordSwappedString(const ByteBuffer& buf, int64_t pos, int32_t count = -1);

// The file a test-mode dump of the medium at path goes to: in the data folder, under a name made from the
// path with every character but letters, digits, '-' and '.' replaced by '_'.
std::string TestModeDumpPath(std::string_view path);

// GetDeviceType of a disk-image path, as the path routines of foundation/paths.h take it. Naming a path asks
// nothing: a failed read is answered as a batch run would answer it and leaves the family unknown.
int FamilyOfImage(std::string_view imagePath);
// foundation/paths.h StripPath with disk-image paths split by the family their image holds.
std::string StripPath(std::string_view path, int nameLimit = kDefaultNameLimit);

}  // namespace velunor
