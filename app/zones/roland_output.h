// The calls only the Roland output object (Fantom card and archive, XV-5080 folder, S-700 disks) answers.
// A driver reaches them through OutputObject::AsRoland(), which is nullptr for an object that writes
// another format; an object that passes calls on to another (the target switches, the probe's trace)
// answers with the facet of the object it passes them to, asked again at every call.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor {

class RolandOutput {
 public:
  virtual ~RolandOutput() = default;
  // Write a performance for the object even when it has one patch only (an S-700 performance source).
  virtual void SetForcePerformanceWrite(bool on) = 0;
  // Remove the temporary sample files once the object has copied them into its folders.
  virtual void SetEraseTempSamples(bool on) = 0;
  // Sample numbers up to upTo belong to sample files the driver named in the wave map and writes later;
  // files the object makes itself take numbers above them.
  virtual void ReserveSampleNumbers(int32_t upTo) = 0;
  // An S-700 object image converted whole into the XV-5080 folder: 2 done, 1 not.
  virtual int32_t ConvertS700ToSVD(const std::string& DirPath, const ByteBuffer& image) = 0;
};

}  // namespace velunor
