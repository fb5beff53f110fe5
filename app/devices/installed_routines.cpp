/*
 * Keeps one program-wide set of device routines, built on first use and changed in place.
 */
#include "devices/installed_routines.h"

#include <utility>

namespace velunor {

DeviceRoutines& InstalledDeviceRoutines() {
  static DeviceRoutines routines;
  return routines;
}

void SetBlockWriteHook(BlockWriteHook hook) { InstalledDeviceRoutines().blockWrite = std::move(hook); }

}  // namespace velunor
