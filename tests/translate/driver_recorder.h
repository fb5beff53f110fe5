// An output object for driver tests that keeps what it is handed: the zones, the wave map and the names of
// the objects returned, with a hook run when the waves arrive.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/filetypes.h"
#include "support/services_fixture.h"
#include "translate/driver_services.h"
#include "zones/driver_output.h"

namespace drivertest {

class ZoneRecorder : public velunor::OutputObject {
 public:
  struct Log {
    std::vector<velunor::CKontaktStruct> zones;
    std::vector<std::string> returned;  // master names
    std::vector<size_t> zonesAtReturn;  // zones handed over before each return
    velunor::WaveMap waves;
    std::function<void(const velunor::WaveMap&)> onWaves;
  };
  explicit ZoneRecorder(Log& log) : log_(log) {}
  bool SetType(int32_t& t, const std::string&, int32_t, const velunor::ByteBuffer&) override {
    t = 305;
    return true;
  }
  void AddWaves(const velunor::WaveMap& m, std::vector<int32_t>&) override {
    log_.waves = m;
    if (log_.onWaves) log_.onWaves(m);
  }
  void AddWave(const std::string&, const std::string&, const std::string&) override {}
  void AddSample(velunor::CKontaktStruct& z) override { log_.zones.push_back(z); }
  int32_t ReturnObject(const std::string&, const std::string& name, bool) override {
    log_.returned.push_back(name);
    log_.zonesAtReturn.push_back(log_.zones.size());
    return 2;
  }
  void WriteFiles(const std::string&, const std::string&) override {}

 private:
  Log& log_;
};

// The recorder as the writer of the Fantom family, handed to the drivers the test calls for the scope.
struct ScopedRecorder {
  ZoneRecorder::Log log;
  testsupport::ScopedDrivers drivers{{{[this](velunor::Asker&) { return std::make_unique<ZoneRecorder>(log); },
                                       [](int32_t t) { return t == velunor::ft::kFantom; },
                                       {}},
                                      {}}};
};

// The recorder for one other target type, which keeps the type it is given (the drivers' per-target paths).
class TypedRecorder : public ZoneRecorder {
 public:
  using ZoneRecorder::ZoneRecorder;
  bool SetType(int32_t&, const std::string&, int32_t, const velunor::ByteBuffer&) override { return true; }
};
struct ScopedTypedRecorder {
  ZoneRecorder::Log log;
  testsupport::ScopedDrivers drivers;
  explicit ScopedTypedRecorder(int32_t type)
      : drivers({{[this](velunor::Asker&) { return std::make_unique<TypedRecorder>(log); },
                  [type](int32_t t) { return t == type; },
                  {}},
                 {}}) {}
};

}  // namespace drivertest
