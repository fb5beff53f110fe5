// The routine that the probe installs into the device layer at start-up, held for the program's life: the
// write check of its kill points, which every block write of the program's routes runs. Empty until set.
#pragma once

#include "devices/blocks.h"

namespace velunor {

struct DeviceRoutines {
  BlockWriteHook blockWrite;
};

DeviceRoutines& InstalledDeviceRoutines();

}  // namespace velunor
