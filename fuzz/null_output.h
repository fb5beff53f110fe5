// An output object for the driver targets: takes every call, keeps and writes nothing; Fantom (305) unless
// the XV-5080 (237) is asked for. Install() makes it the writer of both for the run.
#pragma once

#include <memory>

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

  static void Install() {
    static const bool installed = [] {
      SetOutputWriter({[] { return std::make_unique<NullOutput>(); }, [](int32_t t) { return t == 305 || t == 237; }});
      return true;
    }();
    (void)installed;
  }
};

}  // namespace velunor::fuzz
