// The Roland output object (CXV) behind the drivers' output-object protocol: Fantom card and archive
// targets, the XV-5080 folder and S-700 disks. The driver's WaveMap becomes CXV's rows; for the Fantom the
// row's file is the converted sample (field 3 when the driver filled it), which is what the object reads.
#include <memory>

#include "foundation/identify.h"
#include "foundation/question.h"
#include "roland/cxv.h"
#include "translate/tolerance.h"
#include "zones/driver_output.h"
#include "zones/roland_output.h"

namespace velunor {

namespace {

class CxvOutput : public OutputObject, public RolandOutput {
 public:
  CxvOutput(std::shared_ptr<const roland::CxvServices> services, Asker& asker)
      : services_(std::move(services)), cxv_(roland::RolandOptions::Current(), asker, *services_) {}
  bool SetType(int32_t& RolandType, const std::string& DestDir, int32_t EnterPatchNum,
               const ByteBuffer& source) override {
    std::string dir = DestDir;
    return cxv_.SetType(RolandType, dir, EnterPatchNum, source);
  }
  void AddWaves(const WaveMap& waveMap, std::vector<int32_t>& inWaveMapMods) override {
    roland::WaveMap rows;
    const auto filled = waveMap.FilledRows();
    const size_t n = filled.empty() ? 0 : filled.back() + 1;
    const bool fantom = cxv_.TargetType() == roland::kCxvFantom;
    for (size_t r = 0; r < n; ++r) {
      const SampleEntry& e = waveMap.Entry(r);
      roland::WaveRow row{e.path, e.name, e.numberText, ""};
      if (!fantom) row.channelMark = e.extra;
      else if (!e.extra.empty() && !row.path.empty()) row.path = e.extra;  // the converted file
      rows.push_back(std::move(row));
    }
    if (inWaveMapMods.size() < rows.size()) inWaveMapMods.resize(rows.size(), 0);
    cxv_.AddWaves(rows, &inWaveMapMods);
  }
  void AddWave(const std::string& SrcFileName, const std::string& SampleName,
               const std::string& DestFileName) override {
    cxv_.AddWave(SrcFileName, SampleName, DestFileName);
  }
  void AddSample(CKontaktStruct& zone) override { cxv_.AddSample(zone); }
  int32_t ReturnObject(const std::string& DirPath, const std::string& MasterName, bool WriteFile) override {
    return cxv_.ReturnObject(DirPath, MasterName, WriteFile);
  }
  void WriteFiles(const std::string& DirPath, const std::string& MasterName) override {
    cxv_.WriteFiles(DirPath, MasterName);
  }
  std::vector<std::string> UnusedSampleFiles(const std::vector<std::string>& files) override {
    return cxv_.UnnamedSampleFiles(files);
  }
  bool CanPlaceObject(const std::vector<CKontaktStruct>& zones) override { return cxv_.CanPlaceObject(zones); }
  RolandOutput* AsRoland() override { return this; }
  void SetForcePerformanceWrite(bool on) override { cxv_.ForcePerformanceWrite = on; }
  void SetEraseTempSamples(bool on) override { cxv_.EraseTempSamples = on; }
  void ReserveSampleNumbers(int32_t upTo) override { cxv_.ReserveSampleNumbers(upTo); }
  int32_t ConvertS700ToSVD(const std::string& DirPath, const ByteBuffer& image) override {
    return cxv_.ConvertS700ToSVD(DirPath, image);
  }

 private:
  std::shared_ptr<const roland::CxvServices> services_;  // before cxv_, which holds on to them
  // Asks through the asker of the run that made the object.
  roland::CXV cxv_;
};

}  // namespace

OutputWriter RolandOutputWriter() {
  OutputWriter w;
  auto services = std::make_shared<const roland::CxvServices>(ProgramCxvServices());
  w.create = [services](Asker& asker) { return std::make_unique<CxvOutput>(services, asker); };
  w.writes = [](int32_t t) { return IsFantomFile(t) || t == roland::kCxvXV5080 || t == roland::kCxvS700; };
  return w;
}

}  // namespace velunor
