// The translation-driver targets' common parts: an output object that takes every call and writes nothing
// (a target other than the XV-5080 becomes the Fantom), and the run of one input.
#pragma once

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "fuzz_support.h"
#include "translate/driver_services.h"
#include "zones/driver_output.h"

namespace velunor::fuzz {

class NullOutput : public OutputObject {
 public:
  bool SetType(int32_t& t, const std::string&, int32_t, const ByteBuffer&) override {
    if (t != ft::kXv5080) t = ft::kFantom;
    return true;
  }
  void AddWaves(const WaveMap&, std::vector<int32_t>&) override {}
  void AddWave(const std::string&, const std::string&, const std::string&) override {}
  void AddSample(CKontaktStruct&) override {}
  int32_t ReturnObject(const std::string&, const std::string&, bool) override { return 2; }
  void WriteFiles(const std::string&, const std::string&) override {}
};

// What the targets hand the drivers: NullOutput as the writer of the Fantom and XV-5080 targets, no
// sample search (a sample is found where its path says), and the asker of the input being run (Questions):
// taken at each call, since each input's scope has its own.
inline DriverServices NullServices() {
  static const DriverServices services{{[](Asker&) { return std::make_unique<NullOutput>(); },
                                        [](int32_t t) { return t == ft::kFantom || t == ft::kXv5080; },
                                        {}},
                                       {},
                                       nullptr};
  return services.For(Questions());
}

// One input: bit 1 of the selector byte picks the XV-5080 (else the Fantom); translate gets the rest of
// the input, an empty destination folder, the target and the output object's holder. A clear error or a
// cancel ends the input.
template <class Translate>
int RunTranslationInput(const uint8_t* data, size_t size, Translate translate) {
  InputScope scope;
  const Selected in = TakeSelector(data, size);
  const ScratchFolder out;
  std::string dest = out.path();
  const int32_t target = (in.selector & 2) ? 237 : 305;
  std::unique_ptr<OutputObject> object;
  try {
    translate(in, dest, target, object);
  } catch (const Error&) {
  } catch (const Cancelled&) {
  }
  return 0;
}

}  // namespace velunor::fuzz
