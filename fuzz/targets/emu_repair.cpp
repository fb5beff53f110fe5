// The E-mu disk repairs of emu-repair over a disk image: the automatic repair (bit 0 of the first byte
// clear), which judges the FAT, the folder area and the bank directories and rebuilds them around what is
// intact, and the repair from scratch (bit 0 set), which searches the data for EOS banks (ValidBank) and
// lays out a new header, FAT, folders and directories. Every question takes its default answer, so both
// write into the input's copy; the files the repair from scratch keeps in the data folder go after each
// input.
#include <filesystem>
#include <string>

#include "formats/emu/emu_repair.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  {
    const fuzz::InputFile file(in.rest, "disk.img");
    const std::string device = "{" + file.path() + "}";
    Asker& asker = fuzz::Questions();
    try {
      if (in.selector & 1)
        emu::RepairEmuDiskFromScratch(asker, device);
      else
        emu::AutoRepairEmuDisk(asker, device);
    } catch (const Error&) {
    }
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(DataFolder(), ec)) {
    const std::string name = e.path().filename().string();
    if (name == "testemu.eos" || name.rfind("Backup.", 0) == 0) std::filesystem::remove(e.path(), ec);
  }
  return 0;
}
