#include "foundation/typenames.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "foundation/filetype_codes.h"
#include "foundation/filetype_table.h"
#include "foundation/filetypes.h"
#include "foundation/format_table.h"

namespace velunor {

std::string FileTypeName(int32_t code) {
  const FileTypeInfo* info = FindFileType(code);
  return info ? std::string(info->name) : std::string();
}

int16_t GetFileTypeIconIndex(int32_t code) {
  // The picture table also covers codes without a row of their own (objects inside containers).
  if (const FileTypeInfo* info = FindFileType(code)) return info->icon;
  const auto* end = std::end(table::kIconRanges);
  // The first range whose last code is not below the code.
  const auto* it = std::lower_bound(std::begin(table::kIconRanges), end, code,
                                    [](const table::IconRange& r, int32_t c) { return r.last < c; });
  if (it == end || code < it->first) return table::kDefaultIconPosition;
  return it->position;
}

std::vector<int16_t> FileTypeIconPositions() {
  std::vector<int16_t> out{table::kDefaultIconPosition};
  for (const auto& r : table::kIconRanges) out.push_back(r.position);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

namespace {

// The older name list of the reverse lookup: 112 names. Eleven differ from today's display names; the
// others are today's names of the codes 192 to 300 and of a few device-side objects.
struct OldName {
  int32_t code;
  std::string_view name;
};
constexpr OldName kRenamed[] = {
    {ft::kEmuE3Bank, "E-mu ESi Bank"},           {ft::kEmuE3Preset, "E-mu ESi Preset"},
    {ft::kEmuE3Sample, "E-mu ESi Sample"},       {ft::kAkaiS1000Image, "AKAI .AK1 File"},
    {ft::kAkaiS3000Image, "AKAI .AK3 File"},     {ft::kMesaS3p, "MESA Program (.s3p)"},
    {ft::kDs404Program, "DS-404 Program"},       {ft::kTerratecInstrument, "Terratec Program"},
    {ft::kMachFive, "MOTU MachFive Program"},    {ft::kKontaktGroup, "NI Kontakt Group"},
    {ft::kTritonPcg, "Korg Triton Bank"}};
constexpr int32_t kOldDeviceCodes[] = {ft::kEnsoniqDirectoryEntry, ft::kEnsoniqInstrumentEntry, ft::kAkaiVolume,
                                       ft::kAkaiS3000Program,      ft::kAkaiS1000Program,       ft::kAkaiS3000Sample,
                                       ft::kAkaiS1000Sample,       ft::kEmuFolder};
// Codes in 192..300 whose display name came after the older list (the image held on an S-50/S-550 disk).
constexpr int32_t kNewerCodes[] = {ft::kRolandS50Sdk};
// The older list's PC codes: 192 to 300, the Project5 program.
constexpr int32_t kOldListFirst = kFirstPcFileType, kOldListLast = ft::kProject5Program;

const std::vector<OldName>& OldNameList() {
  static const std::vector<OldName> list = [] {
    std::vector<OldName> out(std::begin(kRenamed), std::end(kRenamed));
    auto renamed = [](int32_t code) {
      return std::any_of(std::begin(kRenamed), std::end(kRenamed), [code](const OldName& o) { return o.code == code; });
    };
    for (const auto& e : table::kNames) {
      const bool device = std::find(std::begin(kOldDeviceCodes), std::end(kOldDeviceCodes), e.code) !=
                          std::end(kOldDeviceCodes);
      const bool newer = std::find(std::begin(kNewerCodes), std::end(kNewerCodes), e.code) != std::end(kNewerCodes);
      if ((device || (e.code >= kOldListFirst && e.code <= kOldListLast)) && !renamed(e.code) && !newer) out.push_back({e.code, e.name});
    }
    return out;
  }();
  return list;
}

}  // namespace

size_t OldFileTypeNameCount() { return OldNameList().size(); }

int32_t FileTypeCodeFromName(std::string_view name) {
  // The list in code order: a name that several codes share gives the lowest of them.
  int32_t best = 0;
  for (const OldName& o : OldNameList())
    if (name == o.name && (best == 0 || o.code < best)) best = o.code;
  return best;
}

std::string IconFileName(int16_t position) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "icon_%03d.png", static_cast<int>(position));
  return buf;
}

}  // namespace velunor
