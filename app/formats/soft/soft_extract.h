// Unity DS-1 and WaveFrame sample extraction. Both sources are container files whose items the directory
// model lists: a Unity bank's items come from the bank's own walk (or from the caller), a WaveFrame
// instrument's from the lister and block reader that its caller passes in.
//
// Unity sample record (offsets from the record's first byte; numbers big-endian):
//   4 name length n   8 name   10 root key (byte)   h = 8 + n rounded up to even
//   h rate (IEEE double)   h+20 channels   h+24 bits   h+28 frames   h+32 loop start   h+36 loop end (0: none)
//   h+70 sample data, big-endian
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/soft/waveframe_text.h"
#include "samples/extract.h"

namespace velunor::soft {

struct ContainerItem {
  int32_t fileType = 0;
  int64_t fileLoc = 0;    // 1-based position of the item's record in the file
  int64_t parentLoc = 0;
  std::string name;
};
using ContainerLister = std::function<std::vector<ContainerItem>(const std::string& path, int32_t containerType)>;

// The sample-data records of a Unity DS-1 or Session bank as items of type 198 (FileLoc the record's
// offset + 1, the record's name), from the bank's own walk.
std::vector<ContainerItem> ListUnityBankSamples(const std::string& bankPath);

// Writes the samples of a Unity bank (items of type 198). Returns 2 when at least one sample was written,
// else 1. rowOfItem, when given, receives the table row of each listed item (-1 for an item that got none).
// A sample whose data runs past the bank is logged and skipped; a record head that does not fit,
// a format other than 1-2 channels of 8, 16, 24 or 32 bits, and a bank target are errors (error box, 1).
int32_t ExtractUnitySamples(Asker& asker, const std::string& bankPath, int32_t mode, std::string& dest,
                            SampleNameTable& table,
                            int32_t& target, const ExtractOptions& opts, const std::vector<ContainerItem>* items = nullptr,
                            std::vector<int32_t>* rowOfItem = nullptr);

// How the WaveFrame extractor reaches the instrument's disk, given by its caller: the lister of the disk's
// items (called with the instrument's path and the WaveFrame family; empty: the items must be given) and
// the reader of the disk's blocks that the signals are read with (empty: no signal is read).
struct WaveFrameMedium {
  ContainerLister listItems;
  WaveFrameBlockReader readBlocks;
};

// Finds the listed signal of each "SigUFn" reference of a WaveFrame instrument text (found receives them, in
// reference order; the items are the given ones, else the medium's listing) and, when the medium has a
// block reader, writes each one as a sample file of the target (16-bit, 44,100 Hz, its own name) with a
// row in the table: path, name and row number. A signal that holds no data (no samples, or no data unit)
// is logged and left out. Returns 2 when a sample was written, else 1. A clash with an existing file and the
// error box are put to asker.
int32_t ExtractWaveFrameSamples(Asker& asker, const std::string& instrumentPath, const std::string& instrumentText,
                                std::string& dest, SampleNameTable& table, int32_t& target, const ExtractOptions& opts,
                                const WaveFrameMedium& medium, const std::vector<ContainerItem>* items = nullptr,
                                std::vector<ContainerItem>* found = nullptr);

void RegisterSoftExtractors();

}  // namespace velunor::soft
