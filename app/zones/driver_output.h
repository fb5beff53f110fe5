// The output object as the translation drivers see it: the calling protocol SetType, then AddWaves or
// AddWave, then AddSample once per zone, then ReturnObject (which writes when its last argument is true),
// and WriteFiles for drivers that group their zones. The drivers make their objects with the OutputWriter
// their caller hands them; tests and the probe hand writers of recording or tracing objects.
// The calls only the Roland writer answers are on its own facet (roland_output.h), reached by AsRoland().
//
// The WaveMap handed over is the driver's sample table: one row per prepared sample, four columns (0 the
// path the target uses, 1 the sample name, 2 the entry number as text, 3 the converted or source path).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "samples/extract.h"
#include "zones/roland_output.h"

namespace velunor {

class Asker;

using WaveMap = SampleNameTable;

inline constexpr int32_t kReturnRefused = 1;

class OutputObject {
 public:
  virtual ~OutputObject() = default;
  // Sets the target type (the Fantom family becomes 305 through RolandType). False: the object cannot take
  // this object (no free slot; the object has told the user).
  virtual bool SetType(int32_t& RolandType, const std::string& DestDir, int32_t EnterPatchNum,
                       const ByteBuffer& source) = 0;
  virtual void AddWaves(const WaveMap& waveMap, std::vector<int32_t>& inWaveMapMods) = 0;
  virtual void AddWave(const std::string& SrcFileName, const std::string& SampleName,
                       const std::string& DestFileName) = 0;
  // The zone may be replaced by the object (the caller keeps what it hands back).
  virtual void AddSample(CKontaktStruct& zone) = 0;
  // kReturnRefused (1): the object did not take this object (it does not fit; the object has told the
  // user); any other value: taken.
  virtual int32_t ReturnObject(const std::string& DirPath, const std::string& MasterName, bool WriteFile) = 0;
  virtual void WriteFiles(const std::string& DirPath, const std::string& MasterName) = 0;
  // The Roland writer's own calls (roland_output.h); nullptr for an object that writes another format.
  // An object that passes calls on answers with its inner object's facet: ask again at every call.
  virtual RolandOutput* AsRoland() { return nullptr; }
  // Those of the sample files that no object the output object keeps (written, or to be written by
  // WriteFiles) uses; the driver removes the ones it made. By default none: every file is kept.
  virtual std::vector<std::string> UnusedSampleFiles(const std::vector<std::string>& files) {
    (void)files;
    return {};
  }
  // Between objects: false when the object is sure to refuse an object of these zones for want of room,
  // judged without their sample files, so that the driver need not write them. The driver then hands the
  // same zones (AddSample) with their files unwritten, and the object refuses it with the messages it
  // would give anyway. By default true.
  virtual bool CanPlaceObject(const std::vector<CKontaktStruct>& zones) {
    (void)zones;
    return true;
  }
};

// An output object that chooses another at SetType and hands it every later call; before one is chosen (or
// when none could be made) the calls do nothing and an object returned is refused.
class ForwardingOutput : public OutputObject {
 public:
  void AddWaves(const WaveMap& m, std::vector<int32_t>& mods) override {
    if (chosen_) chosen_->AddWaves(m, mods);
  }
  void AddWave(const std::string& s, const std::string& n, const std::string& d) override {
    if (chosen_) chosen_->AddWave(s, n, d);
  }
  void AddSample(CKontaktStruct& zone) override {
    if (chosen_) chosen_->AddSample(zone);
  }
  int32_t ReturnObject(const std::string& dir, const std::string& name, bool write) override {
    return chosen_ ? chosen_->ReturnObject(dir, name, write) : kReturnRefused;
  }
  void WriteFiles(const std::string& dir, const std::string& name) override {
    if (chosen_) chosen_->WriteFiles(dir, name);
  }
  std::vector<std::string> UnusedSampleFiles(const std::vector<std::string>& files) override {
    return chosen_ ? chosen_->UnusedSampleFiles(files) : std::vector<std::string>{};
  }
  bool CanPlaceObject(const std::vector<CKontaktStruct>& zones) override {
    return !chosen_ || chosen_->CanPlaceObject(zones);
  }
  RolandOutput* AsRoland() override { return chosen_ ? chosen_->AsRoland() : nullptr; }

 protected:
  std::unique_ptr<OutputObject> chosen_;
};

// What makes a translation's output objects, and the target types its objects write; the caller of a
// translation builds it and hands it down (the program: the translation layer's output writers). wrap, when
// set, wraps every object made for the run (the probe's trace).
// An object is made with the asker of the run that makes it and puts its questions to it in every later
// call; whoever keeps the object after the run (the driver's caller) keeps that asker at least as long.
using OutputWrap = std::function<std::unique_ptr<OutputObject>(std::unique_ptr<OutputObject>)>;
struct OutputWriter {
  std::function<std::unique_ptr<OutputObject>(Asker& asker)> create;
  std::function<bool(int32_t targetType)> writes;
  OutputWrap wrap;
};
// The Roland output object (Fantom family and XV-5080).
OutputWriter RolandOutputWriter();

// An object of the writer asking through asker, wrapped; nullptr when the writer makes none.
std::unique_ptr<OutputObject> MakeOutputObject(const OutputWriter& writer, Asker& asker);

// True when the writer makes objects and they write the target type.
bool TargetHasWriter(const OutputWriter& writer, int32_t targetType);


// Passes every call on to the inner object and writes it first as one JSON line:
//   {"call":"SetType","RolandType":305,"DestDir":"...","EnterPatchNum":-1,"sourceBytes":0}
//   {"call":"AddWaves","entries":[["path","name","0","conv"],...],"mods":[...]}
//   {"call":"AddWave","SrcFileName":...,"SampleName":...,"DestFileName":...}
//   {"call":"AddSample","zone":{...every zone field...}}
//   {"call":"ReturnObject","DirPath":...,"MasterName":...,"WriteFile":true,"result":1}
//   {"call":"WriteFiles","DirPath":...,"MasterName":...}
//   {"call":"UnusedSampleFiles","files":[...],"unused":[...]}
//   {"call":"ConvertS700ToSVD","DirPath":...,"sourceBytes":N,"result":2}
// SetType and ReturnObject lines carry the results (and the type after SetType as "typeAfter").
// The trace answers AsRoland() itself, so that the Roland calls are written whatever the inner object is
// ("ReserveSampleNumbers" is passed on without a line).
class TraceOutput : public OutputObject, public RolandOutput {
 public:
  TraceOutput(std::unique_ptr<OutputObject> inner, std::ostream& out) : inner_(std::move(inner)), out_(out) {}
  bool SetType(int32_t& RolandType, const std::string& DestDir, int32_t EnterPatchNum,
               const ByteBuffer& source) override;
  void AddWaves(const WaveMap& waveMap, std::vector<int32_t>& inWaveMapMods) override;
  void AddWave(const std::string& SrcFileName, const std::string& SampleName,
               const std::string& DestFileName) override;
  void AddSample(CKontaktStruct& zone) override;
  int32_t ReturnObject(const std::string& DirPath, const std::string& MasterName, bool WriteFile) override;
  void WriteFiles(const std::string& DirPath, const std::string& MasterName) override;
  std::vector<std::string> UnusedSampleFiles(const std::vector<std::string>& files) override;
  // Passed on without a trace line: it asks, it does not change what is written.
  bool CanPlaceObject(const std::vector<CKontaktStruct>& zones) override {
    return !inner_ || inner_->CanPlaceObject(zones);
  }
  RolandOutput* AsRoland() override { return this; }
  void SetForcePerformanceWrite(bool on) override;
  void SetEraseTempSamples(bool on) override;
  int32_t ConvertS700ToSVD(const std::string& DirPath, const ByteBuffer& image) override;
  // Passed on without a trace line: it prepares, it does not change what is written.
  void ReserveSampleNumbers(int32_t upTo) override {
    if (RolandOutput* r = InnerRoland()) r->ReserveSampleNumbers(upTo);
  }

 private:
  RolandOutput* InnerRoland() const { return inner_ ? inner_->AsRoland() : nullptr; }
  std::unique_ptr<OutputObject> inner_;  // may be empty: the trace alone
  std::ostream& out_;
};

}  // namespace velunor
