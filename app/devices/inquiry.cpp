// Device inquiry over the SCSI command object, with the log lines of the device scan.
#include "devices/inquiry.h"

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "platform/sgio.h"

namespace velunor {

int32_t GetAdapterCount(ScsiCommand& scsi) { return scsi.AdapterCount(); }

std::string GetHostAdapterName(ScsiCommand& scsi, uint8_t hostAdapter) {
  // The adapter stays selected in the command object after the call.
  scsi.HostAdapter = hostAdapter;
  return scsi.HostAdapterName();
}

int32_t GetDiskDeviceInfo(ScsiCommand& scsi, std::string& name, uint8_t hostAdapter, uint8_t scsiId,
                          uint8_t& deviceType) {
  name.clear();
  // Exceptions that are not the program's Error carry no number of their own and are logged under
  // kDeviceIO.
  auto logFailure = [&](const std::exception& ex) {
    int32_t number = err::kDeviceIO;
    std::string description = ex.what();
    if (auto* e = dynamic_cast<const Error*>(&ex)) {
      number = e->number();
      description = e->description();
    }
    WriteLog("Error " + std::to_string(number) + " in GetDiskDeviceInfo routine... (" +
             std::to_string(scsi.HostAdapter) + ", " + std::to_string(scsi.SCSIID) + ")");
    WriteLog("Description: " + description, true);
  };
  std::vector<uint8_t> inq;
  try {
    // The address is set inside the try block, so a failure there is logged and returns -1 like a
    // failed inquiry; deviceType is then left as the caller had it.
    scsi.HostAdapter = hostAdapter;
    scsi.SCSIID = scsiId;
    inq = scsi.Inquiry();
  } catch (const std::exception& ex) {
    logFailure(ex);
    return -1;
  }
  std::string text;
  // Bytes 8-15 are the vendor and 16-31 the product of a standard INQUIRY answer. A shorter answer
  // simply gives a shorter name.
  for (size_t i = 8; i < 32 && i < inq.size() && inq[i] != 0; ++i) text += static_cast<char>(inq[i]);
  const size_t a = text.find_first_not_of(' ');
  const size_t b = text.find_last_not_of(' ');
  // A text of blanks only has no first non-blank character and gives an empty name.
  name = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
  std::string hex, column;
  for (uint8_t c : inq) {
    AppendHexByte(hex, c);
    hex += ' ';
    // Unprintable bytes become three blanks, so every byte keeps the same width in the line.
    column += (c >= 32 && c <= 126) ? std::string(1, static_cast<char>(c)) + "  " : "   ";
  }
  WriteLog(hex, true);
  WriteLog(column, true);
  // The top three bits, the peripheral qualifier, are kept: 0x25 is qualifier 1 with type 5. An
  // empty answer counts as type 0 and still as success.
  deviceType = inq.empty() ? 0 : inq[0];
  return 0;
}

std::string DriveTypeName(int32_t kind) {
  switch (kind) {
    case 1: return "DOS-formatted Device";
    case 2: return "Removable Disk";
    case 3: return "Local Disk";
    case 4: return "Network Connection";
    case 5: return "CD-ROM Disc";
    case 6: return "RAMDisk Device";
    case 7: return "Optical Device";
    default: return "";
  }
}

}  // namespace velunor
