// Device inquiry and adapters: the questions the explorer's device scan asks the SCSI command object
// (adapter count and names, each device's name and peripheral type), and the display texts of PC drive
// kinds.
#pragma once

#include <cstdint>
#include <string>

namespace velunor {

class ScsiCommand;

// Each question goes to the command object the caller hands in (the program's: SystemScsi()).
int32_t GetAdapterCount(ScsiCommand& scsi);
std::string GetHostAdapterName(ScsiCommand& scsi, uint8_t hostAdapter);
// 0 when the device answered: name = INQUIRY bytes 8-31 cut at the first zero byte and trimmed, deviceType
// = the whole first INQUIRY byte. -1 when setting the address or the inquiry failed (name stays empty).
int32_t GetDiskDeviceInfo(ScsiCommand& scsi, std::string& name, uint8_t hostAdapter, uint8_t scsiId,
                          uint8_t& deviceType);
// "DOS-formatted Device", "Removable Disk", ... for kinds 1-7; "" for any other.
std::string DriveTypeName(int32_t kind);

}  // namespace velunor
