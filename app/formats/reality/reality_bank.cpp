#include "formats/reality/reality_bank.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/reporttext.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "model/timescales.h"
#include "samples/extract.h"

namespace velunor::reality {

namespace {

const char* const kSource = "RealityBank";

// Zone record slots of the template pieces.
constexpr int64_t kEnvSlot = 140, kEnvSize = 204;
constexpr int64_t kLfoSlot = 956, kLfoSize = 136;
constexpr int64_t kFinSlot = 1532, kFinSize = 1624 - 1532;
constexpr int64_t kFltSlot = 1624, kFltSize = 156;
constexpr int64_t kOscSlot = 2284, kOscSize = 288;
constexpr int64_t kZmnSize = 28, kAmpSlot = 28, kAmpSize = kEnvSlot - kAmpSlot;

constexpr std::array<int32_t, 100> kAkaiTimes = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  20,
    22,  24,  26,  28,  30,  32,  34,  36,  38,  40,  42,  44,  47,  50,  52,  54,  57,  60,  63,  66,
    70,  74,  78,  82,  86,  90,  95,  100, 105, 110, 116, 122, 128, 134, 140, 146, 153, 160, 168, 176,
    185, 194, 204, 214, 224, 235, 246, 257, 269, 280, 291, 303, 315, 327, 340, 354, 368, 381, 396, 411,
    426, 442, 458, 478, 500, 520, 540, 562, 584, 605, 634, 658, 680, 710, 740, 770, 800, 830, 861, 900};

int32_t EnvelopeIndex(int32_t value) { return std::clamp(value, 0, 99); }

// Reads a template record whole and checks its length.
ByteBuffer Record(std::string_view tag, int64_t minimum, int64_t maximum) {
  ByteBuffer b;
  if (GetTemplate(b, tag) < 0)
    throw Error(err::kFileNotFound, "the template " + std::string(tag) + " is missing from " +
                                        TemplateFilePath().string(), kSource);
  const auto n = static_cast<int64_t>(b.size());
  if (n < minimum || n > maximum)
    throw Error(err::kBadFormat, "the template " + std::string(tag) + " holds " + std::to_string(n) +
                                     " bytes, not " + std::to_string(minimum) +
                                     (maximum > minimum ? " to " + std::to_string(maximum) : std::string()),
                kSource);
  return b;
}

void PutField(ByteBuffer& out, int32_t tag, std::span<const uint8_t> data) {
  const int64_t at = static_cast<int64_t>(out.size());
  out.resize(out.size() + 8);
  PutLE(out, at, tag);
  PutLE(out, at + 4, static_cast<int64_t>(data.size()));
  out.append(data);
}

void PutValues(ByteBuffer& out, int32_t tag, std::initializer_list<int64_t> values, int width = 4) {
  ByteBuffer d(values.size() * static_cast<size_t>(width));
  int64_t at = 0;
  for (int64_t v : values) PutLE(d, at, v, width), at += width;
  PutField(out, tag, d.span());
}

void PutText(ByteBuffer& out, int32_t tag, const std::string& text) {
  ByteBuffer d = ByteBuffer::FromString(text);
  d.resize(d.size() + 1);
  PutField(out, tag, d.span());
}

}  // namespace

void LoadRealityTemplates(RealityTemplates& t) {
  t.rstd = Record("RSTD", kRealityCountedRecord, kRealityCountedRecord);
  t.rhdr = Record("RHDR", kRealityCountedRecord, kRealityCountedRecord);
  t.rmpg = Record("RMPG", kRealityCountedRecord, kRealityCountedRecord);
  t.zone = ByteBuffer(static_cast<size_t>(kRealityZoneRecord));
  t.zone.Write(0, Record("RZMN", 18, kZmnSize).span());
  t.zone.Write(kAmpSlot, Record("RAMP", 0, kAmpSize).span());
  const ByteBuffer env = Record("RENV", 1, kEnvSize);
  const ByteBuffer lfo = Record("RLFO", 1, kLfoSize);
  const ByteBuffer flt = Record("RFLT", 1, kFltSize);
  const ByteBuffer osc = Record("ROSC", 1, kOscSize);
  for (int64_t i = 0; i < 4; ++i) {
    t.zone.Write(kEnvSlot + kEnvSize * i, env.span());
    t.zone.Write(kLfoSlot + kLfoSize * i, lfo.span());
    t.zone.Write(kFltSlot + kFltSize * i, flt.span());
    t.zone.Write(kOscSlot + kOscSize * i, osc.span());
  }
  t.zone.Write(kFinSlot, Record("RFIN", 0, kFinSize).span());
  t.zone[kFltSlot] = 3;
  for (int64_t i = 1; i < 4; ++i) t.zone[kOscSlot + kOscSize * i + 265] = 1;
  t.header = Record("RFSH", kRealityHeaderBlock, kRealityHeaderBlock);
  t.chorus = Record("RCHR", kRealityChorusBlock, kRealityChorusBlock);
  t.rich = Record("RICH", 344, kRealityIndexRecord);
  t.rich.resize(static_cast<size_t>(kRealityIndexRecord));
}

void PutRealityValue(int32_t value, ByteBuffer& buf, int64_t pos) {
  buf.Check(pos, 8);
  PutLE(buf, pos, value);
  // Single precision: the value the format stores beside the integer.
  const auto single = static_cast<float>(static_cast<double>(value) / 1000.0);
  PutLE(buf, pos + 4, static_cast<int64_t>(std::bit_cast<uint32_t>(single)));
}

int32_t AkaiTimeToReality(int32_t value) { return kAkaiTimes[static_cast<size_t>(EnvelopeIndex(value))]; }

int32_t EnsoniqTimeToReality(int32_t value) {
  static const auto tables = [] {
    std::pair<std::vector<float>, std::vector<float>> t;
    GetTimeTable(kScaleEnsoniq, t.first);
    GetTimeTable(204, t.second);
    return t;
  }();
  const auto& [ensoniq, reality] = tables;
  const size_t i = static_cast<size_t>(EnvelopeIndex(value));
  if (i >= ensoniq.size()) return 0;
  const float seconds = ensoniq[i];
  for (size_t k = 0; k < reality.size(); ++k)
    if (reality[k] > seconds) return static_cast<int32_t>(k);
  return 0;
}

ByteBuffer BuildRealityMultiPatch(const ByteBuffer& patchPart, const std::string& sourceName, int32_t n,
                                  RealitySource kind) {
  ByteBuffer out;
  PutValues(out, 2, {2});
  PutValues(out, 3, {n});
  PutText(out, 4, sourceName);
  PutText(out, 5, kind == RealitySource::kAkai
                      ? "Morphane(tm) imported Akai Program with " + std::to_string(n) + " Zones"
                      : "Morphane(tm) imported Ensoniq Instrument with " + std::to_string(n) + " Layers");
  PutValues(out, 6, {1997, 4, 4, 17, 23, 5, 39, 340}, 2);
  PutValues(out, 11, {0, 700, 1000, 612, 379});
  PutValues(out, 12, {n});
  int64_t at = kRealityCountedRecord;
  for (int32_t i = 1; i <= n; ++i) {
    for (int f = 0; f < 5; ++f) at += 8 + GetDWordLE(patchPart, at + 4);
    patchPart.Check(at, 68);
    PutValues(out, 13, {0, GetLE(patchPart, at + 12), GetLE(patchPart, at + 16), GetLE(patchPart, at + 20),
                        GetLE(patchPart, at + 24)});
    PutValues(out, 14, {i - 1, 0, 127, 1, 127, 0, 0, 50, 50});
    at += 68 + static_cast<int64_t>(GetDWordLE(patchPart, at + 64)) * kRealityZoneRecord;
  }
  return out;
}

RealityBank::RealityBank() {
  LoadRealityTemplates(templates_);
  data_ = templates_.rstd;
  headers_ = templates_.rhdr;
  patchPart_ = templates_.rmpg;
}

void RealityBank::BeginPatch(int32_t number, const std::string& name, const std::string& comment, int32_t level,
                             int32_t pan) {
  PutValues(patchPart_, 2, {1});
  PutValues(patchPart_, 3, {number});
  PutText(patchPart_, 4, name);
  PutText(patchPart_, 5, comment);
  PutValues(patchPart_, 6, {1999, 9, 6, 25, 22, 5, 56, 110}, 2);
  PutValues(patchPart_, 11, {0, level, pan, 0, 0});
  PutValues(patchPart_, 7, {0});
  PutValues(patchPart_, 8, {0, 2});
  PutValues(patchPart_, 9, {0});
  countAt_ = static_cast<int64_t>(patchPart_.size()) - 4;
  zones_ = 0;
  ++patches_;
}

void RealityBank::AppendZone() {
  patchPart_.append(templates_.zone);
  ++zones_;
}

void RealityBank::EndPatch() {
  if (countAt_ >= 0) PutLE(patchPart_, countAt_, zones_);
  countAt_ = -1;
}

void RealityBank::UseSample(const std::string& key) { templates_.zone.Write(2488, ids_.at(key).span()); }

void RealityBank::AddSample(const std::string& key, const RealitySampleSpec& s, std::span<const uint8_t> data,
                            int64_t fieldLength) {
  ByteBuffer id(16);
  NewGuidBytes(id);
  ByteBuffer body(static_cast<size_t>(kRealitySampleBody));
  body.Write(0, id.span());
  PutLE(body, 16, kRealityHeaderBlock + static_cast<int64_t>(data_.size()));
  PutLE(body, 20, s.start);
  PutLE(body, 24, s.end);
  PutLE(body, 28, s.loopStart);
  PutLE(body, 32, s.loopLength);
  PutLE(body, 36, s.fraction);
  body[44] = s.looped ? 1 : 0;
  PutLE(body, 52, s.rate);
  PutLE(body, 56, s.frames);
  body[64] = static_cast<uint8_t>(s.root);
  PutLE(body, 68, 50);
  PutText(headers_, 2, s.name + ".wav");
  PutField(headers_, 3, body.span());

  ByteBuffer field(static_cast<size_t>(std::max<int64_t>(fieldLength, static_cast<int64_t>(data.size()))));
  field.Write(0, data);
  PutField(data_, 2, field.span());
  ids_[key] = id;
  UseSample(key);
}

ByteBuffer RealityBank::Assemble(const std::string& sourceName, RealitySource kind) {
  EndPatch();
  const bool combined = patches_ > 1;
  patchPart_[68] = static_cast<uint8_t>(combined ? patches_ + 1 : patches_);
  data_[68] = static_cast<uint8_t>(samples());
  headers_[68] = static_cast<uint8_t>(samples());
  if (combined) patchPart_.append(BuildRealityMultiPatch(patchPart_, sourceName, patches_, kind));

  ByteBuffer& rich = templates_.rich;
  const int64_t B = kRealityHeaderBlock + static_cast<int64_t>(data_.size()) + 8;
  const int64_t C = B + static_cast<int64_t>(headers_.size()) + 8;
  const int64_t size = static_cast<int64_t>(patchPart_.size());
  const int64_t Q = C + size + 8;
  const int64_t R = Q + kRealityChorusBlock;
  if (R + kRealityIndexRecord > 0x7FFFFFFF) throw Error(err::kOverflow, "the bank would pass 2 GB", kSource);
  PutLE(rich, 244, B);
  PutLE(rich, 276, C);
  PutLE(rich, 280, size - 52);
  PutLE(rich, 308, Q);
  PutLE(rich, 152, Q + 136);
  PutLE(rich, 340, R);

  ByteBuffer bank(static_cast<size_t>(R + kRealityIndexRecord));
  bank.Write(0, templates_.header.span());
  PutLE(bank, 584, R);
  bank.Write(kRealityHeaderBlock, data_.span());
  bank.Write(B, headers_.span());
  bank.Write(C, patchPart_.span());
  bank.Write(Q - 1, templates_.chorus.span());
  bank.Write(R, rich.span());
  return bank;
}

std::string RealityTargetPath(Asker& asker, const std::string& folder, const std::string& name) {
  std::string path = SafeChildPath(folder, name + ".bnk");
  const int32_t r = CheckTargetFile(asker, path, ".bnk", 0);
  if (r == tfc::kCancel || r == tfc::kSkip || r == tfc::kSkipAll || r == tfc::kSame) return {};
  return path;
}

void WriteRealityBank(const std::string& path, const ByteBuffer& bank) {
  WriteFileReplacing(path, [&](int fd) { WriteAt(fd, bank.span().data(), bank.size(), 0, kSource); });
}

namespace {

void ShowRealityError(Asker& asker, RealityRun& run, const std::string& routine, const Error& e, const std::string& name,
                      const std::string& path) {
  run.result = kRealityFailed;
  run.error = e.description();
  WriteLog(routine + " Error; Last Error: " + std::to_string(e.systemError()) + "  Description: " + e.description());
  asker.Message("There was an error converting " + name + " to " + path + ".\r\n\r\n" + GetErrorReportText(name) +
                    "\r\n\r\nError: " + std::to_string(e.number()) + " " + e.description(),
                kOKOnly | kCritical, "Translation Error");
}

}  // namespace

int32_t RunRealityConversion(Asker& asker, RealityRun& run, const std::string& routine, const std::string& fallback,
                             const std::string& folder, bool showFinished, const std::function<std::string()>& open,
                             const std::function<void(RealityBank&, std::string& alerts)>& build,
                             RealitySource kind) {
  std::string name, path;
  ShowStatus(asker, 1, "Translating " + fallback + " to Reality format...");
  try {
    name = open();
    path = RealityTargetPath(asker, folder, name.empty() ? fallback : name);
    if (path.empty()) {
      ShowStatus(asker, -1);
      return run.result = kRealityNothing;
    }
    const std::string status = "Translating " + name + " to Reality format...";
    SetStatusText(asker, status);
    RealityBank bank;
    std::string alerts;
    build(bank, alerts);
    SetStatusText(asker, status + "\r\nAssembling and cleaning up...");
    WriteRealityBank(path, bank.Assemble(name, kind));
    run.written.push_back(path);
    if (showFinished)
      asker.Message("Finished converting " + name + " to Reality file " + path + "." +
                        (alerts.empty() ? std::string() : "\r\n\r\n" + alerts),
                    kOKOnly | kInformation);
    run.result = kRealityDone;
  } catch (const Error& e) {
    ShowRealityError(asker, run, routine, e, name.empty() ? fallback : name, path);
  }
  ShowStatus(asker, -1);
  return run.result;
}

}  // namespace velunor::reality
