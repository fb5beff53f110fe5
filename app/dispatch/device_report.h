// The properties report of a sampler device or virtual drive: capacity, used and free space read from the
// medium's own structures, the disk label and, for Roland S-7x media, where the allocation table first
// breaks a chain. Read only: nothing is asked and nothing is written (an E-mu header with a bad checksum
// is reported as it is).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

class Asker;

struct DeviceReport {
  bool valid = false;       // false: the node carries no device, or the medium could not be read
  int32_t family = 0;
  std::string familyWord;   // "Akai", "Emu", "Ensoniq", "Kurzweil", "Roland", or ""
  int kind = 0;             // 1 SCSI-ATAPI drive, 5 CD-ROM, 6 virtual drive
  std::string deviceName;
  std::string caption;      // "Device Info for " + device name
  std::string title;        // family word, kind, device name
  bool labelShown = false;
  std::string label;
  // Used, free and capacity: in sectors, or blocks for Ensoniq. Texts: "" where the family leaves a label
  // empty.
  std::array<int64_t, 3> counts{};
  std::array<std::string, 3> countTexts;
  std::array<std::string, 3> sizeTexts;
  std::vector<std::string> fragmentation;
};

// The report of a tree node whose tag holds a device path ("641\") or a virtual drive ("{/img/a.img}").
// The block reads put their questions to the asker.
DeviceReport BuildDeviceReport(Asker& asker, std::string_view tag);

// "###,###,###,###" with the unit: digits grouped by commas.
std::string FormatCount(int64_t count, std::string_view unit);
// "#####.#" followed by "MB" of sectors * 512 / 1,024,000: no digit before the point below 1, the point
// kept for whole numbers ("50.MB", ".5MB").
std::string FormatRolandMegabytes(int64_t sectors);

}  // namespace velunor
