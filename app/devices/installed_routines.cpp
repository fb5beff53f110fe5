#include "devices/installed_routines.h"

#include <utility>

namespace velunor {

DeviceRoutines& InstalledDeviceRoutines() {
  static DeviceRoutines routines;
  return routines;
}

void SetBlockWriteHook(BlockWriteHook hook) { InstalledDeviceRoutines().blockWrite = std::move(hook); }

namespace fmtsvc {

void SetEnsoniqOSFileChooser(EnsoniqOSFileChooser chooser) {
  InstalledDeviceRoutines().ensoniqOSFileChooser = std::move(chooser);
}

void SetEnsoniqFileWriter(EnsoniqFileWriter writer) { InstalledDeviceRoutines().ensoniqFileWriter = std::move(writer); }

}  // namespace fmtsvc

}  // namespace velunor
