// The routines that higher layers install into the device layer at start-up, held in one record for the
// program's life. Each stays empty until it is installed; its user then takes its own reduced road.
#pragma once

#include "devices/blocks.h"
#include "devices/formatservices.h"

namespace velunor {

struct DeviceRoutines {
  BlockWriteHook blockWrite;
  fmtsvc::EnsoniqOSFileChooser ensoniqOSFileChooser;
  fmtsvc::EnsoniqFileWriter ensoniqFileWriter;
};

DeviceRoutines& InstalledDeviceRoutines();

}  // namespace velunor
