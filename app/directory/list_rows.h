// The values the list pane shows for one item of an opened node (size, type, date or data, folder), and
// the code and location the row carries, by the item's kind and where it lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "directory/cdirectory.h"

namespace velunor {

class Asker;

struct ListRow {
  std::vector<std::string> values;  // the columns after the name; the last one is carried, not shown
  int32_t code = 0;                 // the row's file type
  double location = 0;              // FileLoc, or VolLoc / FileLocDOUBLE where the item's kind says
};

// A device's size asks the block layer, whose step errors go to the asker.
ListRow ListRowFor(Asker& asker, const CDirectory& node, const CDirectory& item);

// True where a row's last value is the tag the row carries, not shown: the rows of the device and
// virtual-drive roots ("SCSI-ATAPI Drives", "Virtual Drives"). Every other row's values are all shown, the
// last one in the list's last column ("Data", "Disk Space Free", "Path", "Modified").
bool ListRowCarriesTag(const CDirectory& node);

}  // namespace velunor
