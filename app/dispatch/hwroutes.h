// Routes of objects on sampler media: an object read from an Akai disk goes to the writer or driver of
// each target type, or a whole disk or partition goes to the bulk translation.
//
// Every routine a route calls is a slot of HardwareCallees; a slot this program has no routine for is
// empty, and a route that would need it ends with the not-supported message before anything is read or
// written. Tests replace slots with fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "directory/cdirectory.h"
#include "foundation/bytebuffer.h"

namespace velunor::dispatch {

struct HardwareCallees {
  // Reads the item at itemPath (on device) of this Akai kind into image: 2 read, 1 failed, 3 cancelled.
  std::function<int32_t(const std::string& device, ByteBuffer& image, const std::string& itemPath, int32_t kind)>
      readAkai;
  // Writes the image into the Akai volume at destPath (a partition when destKind is 32: a new volume of
  // that name is made): 2 written, 1 failed.
  std::function<int32_t(const std::string& destPath, ByteBuffer& image, int32_t destKind, const std::string& name)>
      writeAkai;
  std::function<int32_t(const std::string& device, std::string& folder, const std::string& sourcePath,
                        int32_t target)>
      bulkAkai;
  std::function<int32_t(const std::string& dest, const ByteBuffer& image, const std::string& name)> akaiToESi;
  std::function<int32_t(const std::string& folder, const ByteBuffer& image)> writePulsar;
  std::function<int32_t(const std::string& folder, const ByteBuffer& image, bool singleItem)> akaiToAkp;
  std::function<int32_t(const std::string& folder, ByteBuffer& image, int32_t target)> writeAkaiImage;
  std::function<int32_t(const ByteBuffer& image, const std::string& folder)> writeMesa;
  std::function<int32_t(const std::string& dest, const ByteBuffer& image)> akaiToEnsoniq;
  std::function<int32_t(const ByteBuffer& image, const std::string& folder, int32_t target)> extractAkaiSamples;
  // The instrument drivers of an Akai volume or program (EXS and the other instrument targets, E-mu EOS).
  std::function<int32_t(const std::string& folder, const ByteBuffer& image, int32_t target, bool singleItem,
                        const std::string& name)>
      akaiToInstrument;
  std::function<int32_t(const std::string& folder, const ByteBuffer& image, bool singleItem, const std::string& name)>
      akaiToGiga;
  std::function<int32_t(const std::string& folder, const ByteBuffer& image, bool singleItem)> akaiToReality;
  std::function<int32_t(const std::string& folder, const ByteBuffer& image, bool singleItem)> akaiToReaktorMap;
  // Sends the samples of the image to the SMDI device at dest; sourceFamily names the image's layout.
  std::function<int32_t(const std::string& dest, ByteBuffer& image, int32_t sourceFamily)> sendSmdi;
};

// The routines of this program; a test may replace slots (RestoreHardwareCallees puts them back).
HardwareCallees& Callees();
void RestoreHardwareCallees();

// Raised by a route that this program cannot take: the dispatcher shows the not-supported message.
struct RouteNotSupported {};

// What the dispatcher hands a route.
struct HardwareRoute {
  std::string sourcePath;  // device part, "\" and the item path
  std::string destPath;    // with its trailing "\"
  std::string deviceText;
  std::string itemText;
  CDirectory sourceDir;
  CDirectory destDir;
  int32_t destFamily = 0;
  int32_t itemKind = 0;  // the dragged item's file type
  bool singleItem = false;
  bool gigaAdvanced = true;
  int32_t emuPreference = 12;
  int32_t readStatus = 0;  // 2 after a successful read, the reader's code otherwise; 0 when nothing was read
};

// Whether the path names a whole disk or one partition: at most one component follows the device part.
bool IsWholeDiskPath(const std::string& sourcePath);

// The Akai source onto a PC folder (targets as given) or onto a sampler disk. Result codes of the
// dispatcher; throws RouteNotSupported.
uint8_t AkaiSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets);

}  // namespace velunor::dispatch
