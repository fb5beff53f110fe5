// The run that the E-mu bank drivers (EOS, E3/ESi) share, in the driver frame (driver_steps.h): the bank
// opened and named, the folders settled, the samples extracted for the target and handed over, then one
// object per top-level preset with its target file claimed, and the hand-over's end. The drivers bring
// the bank's reading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"
#include "translate/driver_steps.h"
#include "translate/translate_options.h"
#include "zones/driver_output.h"

namespace velunor {

struct EmuBankPreset {
  std::string name;
  std::function<bool()> assemble;  // hands the preset's zones over; true when one was added
};

struct EmuBankSteps {
  std::string driver;      // the error box's and log's name
  int32_t sourceType = 0;  // folder and output-object source type
  std::string beforeName, afterName;  // the status line's text around the quoted preset name
  // Turns the loaded image into the bank (the name block put in front where needed, PutNameBlock); throws
  // on a bank it cannot read. The bank is named by the first 16 bytes of its name block.
  std::function<void(ByteBuffer&)> open;
  BankExtract extract = nullptr;  // the bank's sample extraction (emu_extract.h)
  // The bank's presets in walk order, their assembly bound to the output object and the wave map.
  std::function<std::vector<EmuBankPreset>(const ByteBuffer&, const WaveMap&, OutputObject&, const TranslateOptions&)>
      presets;
};

int32_t RunEmuBankDriver(const DriverServices& services, const EmuBankSteps& steps, const std::string& sourcePath,
                         std::string& destPath, ByteBuffer& image, int32_t fileLocation, int32_t targetType,
                         std::unique_ptr<OutputObject>& out, bool showFinished);

// Puts the 512-byte name block in front of a bare bank, named with the first 16 characters of the file
// name's stem.
void PutNameBlock(ByteBuffer& bank, const std::string& sourcePath);

// Hands a zone over: the SoundFont target takes a stereo sample written as two files as two sided zones.
void AddEmuZone(OutputObject& out, CKontaktStruct& zone, int32_t targetType, bool twoFiles);

}  // namespace velunor
