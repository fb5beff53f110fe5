// The E-mu EOS and Kurzweil translation drivers over a bank image, handing their zones to an output object
// that keeps nothing. The first input byte picks the source: even an EOS bank (with or without its 512-byte
// name block), odd a Kurzweil file; bit 1 set translates for the XV-5080, else for the Fantom.
#include "foundation/error.h"
#include "fuzz_support.h"
#include "translate/driver_output.h"
#include "translate/drivers.h"

using namespace velunor;

namespace {

// Takes every call and writes nothing.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  static const bool writer = [] {
    SetOutputWriter({[] { return std::make_unique<NullOutput>(); }, [](int32_t t) { return t == 305 || t == 237; }});
    return true;
  }();
  (void)writer;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  const int32_t target = (in.selector & 2) ? 237 : 305;
  ByteBuffer image(in.rest);
  std::unique_ptr<OutputObject> object;
  try {
    if (in.selector & 1) {
      const fuzz::InputFile file(in.rest, "bank.krz");
      ByteBuffer none;
      KurzweilToEXS(file.path(), dest, none, 0, -1, target, object, false);
    } else {
      EOStoEXS("bank.eos", dest, image, -1, target, object, false);
    }
  } catch (const Error&) {
  } catch (const Cancelled&) {
  }
  return 0;
}
