/*
 * Makes a translation's output objects and traces the calls made on them as JSON lines.
 * TraceOutput stands between a driver and an inner object, or works alone with fixed answers when
 * there is none. Calls that return a result go to the inner object first, so that the line can
 * hold the result; the others are written first and then passed on. Roland calls reach the inner
 * object through its facet, looked up at each call.
 */
#include "zones/driver_output.h"

#include <ostream>

#include "foundation/json.h"
#include "model/zone_json.h"

namespace velunor {

std::unique_ptr<OutputObject> MakeOutputObject(const OutputWriter& writer, Asker& asker) {
  if (!writer.create) return nullptr;
  auto object = writer.create(asker);
  // The wrapper runs only on an object that was really made, so it never has to handle null here.
  if (object && writer.wrap) object = writer.wrap(std::move(object));
  return object;
}

bool TargetHasWriter(const OutputWriter& writer, int32_t targetType) {
  // Both functions are tested before writes is called, because calling an empty std::function
  // throws.
  return writer.create && writer.writes && writer.writes(targetType);
}

bool TraceOutput::SetType(int32_t& RolandType, const std::string& DestDir, int32_t EnterPatchNum,
                          const ByteBuffer& source) {
  // Kept because the inner object may change RolandType through the reference; the line shows both
  // values, the old one as RolandType and the new one as typeAfter.
  const int32_t before = RolandType;
  const bool ok = inner_ ? inner_->SetType(RolandType, DestDir, EnterPatchNum, source) : true;
  out_ << "{\"call\":\"SetType\",\"RolandType\":" << before << ",\"DestDir\":" << JsonString(DestDir)
       << ",\"EnterPatchNum\":" << EnterPatchNum << ",\"sourceBytes\":" << source.size()
       << ",\"typeAfter\":" << RolandType << ",\"result\":" << (ok ? "true" : "false") << "}\n";
  // Flushed after each line, so the trace is complete up to this call even if the program ends
  // abruptly later.
  out_.flush();
  return ok;
}

void TraceOutput::AddWaves(const WaveMap& waveMap, std::vector<int32_t>& inWaveMapMods) {
  out_ << "{\"call\":\"AddWaves\",\"entries\":[";
  bool first = true;
  // Only filled rows are listed, so an entry's place in the JSON array need not be its row number
  // in the table.
  for (size_t row : waveMap.FilledRows()) {
    out_ << (first ? "" : ",") << "[";
    for (size_t c = 0; c < 4; ++c) out_ << (c ? "," : "") << JsonString(waveMap.Get(row, c));
    out_ << "]";
    first = false;
  }
  out_ << "],\"mods\":[";
  for (size_t i = 0; i < inWaveMapMods.size(); ++i) out_ << (i ? "," : "") << inWaveMapMods[i];
  out_ << "]}\n";
  out_.flush();
  // Passed on after writing: the mods are a mutable reference, and the line shows them as the
  // driver handed them over.
  if (inner_) inner_->AddWaves(waveMap, inWaveMapMods);
}

void TraceOutput::AddWave(const std::string& SrcFileName, const std::string& SampleName,
                          const std::string& DestFileName) {
  out_ << "{\"call\":\"AddWave\",\"SrcFileName\":" << JsonString(SrcFileName)
       << ",\"SampleName\":" << JsonString(SampleName) << ",\"DestFileName\":" << JsonString(DestFileName) << "}\n";
  out_.flush();
  if (inner_) inner_->AddWave(SrcFileName, SampleName, DestFileName);
}

void TraceOutput::AddSample(CKontaktStruct& zone) {
  // Written before the inner object sees the zone, which it may replace; the trace therefore holds
  // the driver's zone.
  out_ << "{\"call\":\"AddSample\",\"zone\":" << ZoneToJson(zone) << "}\n";
  out_.flush();
  if (inner_) inner_->AddSample(zone);
}

int32_t TraceOutput::ReturnObject(const std::string& DirPath, const std::string& MasterName, bool WriteFile) {
  // Without an inner object the result is 0, which differs from kReturnRefused, so the driver
  // takes the object as accepted.
  const int32_t r = inner_ ? inner_->ReturnObject(DirPath, MasterName, WriteFile) : 0;
  out_ << "{\"call\":\"ReturnObject\",\"DirPath\":" << JsonString(DirPath) << ",\"MasterName\":"
       << JsonString(MasterName) << ",\"WriteFile\":" << (WriteFile ? "true" : "false") << ",\"result\":" << r
       << "}\n";
  out_.flush();
  return r;
}

void TraceOutput::WriteFiles(const std::string& DirPath, const std::string& MasterName) {
  out_ << "{\"call\":\"WriteFiles\",\"DirPath\":" << JsonString(DirPath) << ",\"MasterName\":"
       << JsonString(MasterName) << "}\n";
  out_.flush();
  if (inner_) inner_->WriteFiles(DirPath, MasterName);
}

void TraceOutput::SetForcePerformanceWrite(bool on) {
  out_ << "{\"call\":\"ForcePerformanceWrite\",\"value\":" << (on ? "true" : "false") << "}\n";
  // The line is written even when the inner object has no Roland facet and the value goes nowhere.
  // It isn't flushed here, so it may reach the output only with a later call.
  if (RolandOutput* r = InnerRoland()) r->SetForcePerformanceWrite(on);
}

std::vector<std::string> TraceOutput::UnusedSampleFiles(const std::vector<std::string>& files) {
  // Without an inner object no file is reported as unused, so the driver removes none.
  std::vector<std::string> unused = inner_ ? inner_->UnusedSampleFiles(files) : std::vector<std::string>{};
  auto list = [&](const std::vector<std::string>& v) {
    out_ << "[";
    for (size_t i = 0; i < v.size(); ++i) out_ << (i ? "," : "") << JsonString(v[i]);
    out_ << "]";
  };
  out_ << "{\"call\":\"UnusedSampleFiles\",\"files\":";
  list(files);
  out_ << ",\"unused\":";
  list(unused);
  out_ << "}\n";
  out_.flush();
  return unused;
}

int32_t TraceOutput::ConvertS700ToSVD(const std::string& DirPath, const ByteBuffer& image) {
  // The facet is fetched now and not stored, because an inner object that forwards has one only
  // after SetType has chosen its target.
  RolandOutput* roland = InnerRoland();
  // An inner object without a Roland facet, or none at all, gives 1, and the trace line is still
  // written.
  const int32_t r = roland ? roland->ConvertS700ToSVD(DirPath, image) : 1;
  out_ << "{\"call\":\"ConvertS700ToSVD\",\"DirPath\":" << JsonString(DirPath) << ",\"sourceBytes\":" << image.size()
       << ",\"result\":" << r << "}\n";
  out_.flush();
  return r;
}

void TraceOutput::SetEraseTempSamples(bool on) {
  out_ << "{\"call\":\"EraseTempSamples\",\"value\":" << (on ? "true" : "false") << "}\n";
  if (RolandOutput* r = InnerRoland()) r->SetEraseTempSamples(on);
}

}  // namespace velunor
