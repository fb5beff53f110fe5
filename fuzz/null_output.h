// An output object for the translation-driver targets: it takes every call and writes nothing. A target
// other than the XV-5080 becomes the Fantom.
#pragma once

#include "translate/driver_output.h"

namespace velunor::fuzz {

class NullOutput : public OutputObject {
 public:
  bool SetType(int32_t& t, const std::string&, int32_t, const ByteBuffer&) override {
    if (t != 237) t = 305;
    return true;
  }
  void AddWaves(const WaveMap&, std::vector<int32_t>&) override {}
  void AddWave(const std::string&, const std::string&, const std::string&) override {}
  void AddSample(CKontaktStruct&) override {}
  int32_t ReturnObject(const std::string&, const std::string&, bool) override { return 2; }
  void WriteFiles(const std::string&, const std::string&) override {}
  void SetForcePerformanceWrite(bool) override {}
  void SetEraseTempSamples(bool) override {}
};

// Installs NullOutput as the writer of the Fantom and XV-5080 targets (once per process).
inline void UseNullOutput() {
  static const bool installed = [] {
    SetOutputWriter({[] { return std::make_unique<NullOutput>(); }, [](int32_t t) { return t == 305 || t == 237; }});
    return true;
  }();
  (void)installed;
}

}  // namespace velunor::fuzz
