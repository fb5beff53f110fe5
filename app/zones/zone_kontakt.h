// The Kontakt zone reader: one "NiSS_Zone" of an instrument's XML text becomes a zone, merged with its
// "NiSS_Group" and with the instrument's first "<Parameters>". The text is read by string search; each
// element looked into is loaded into a name-to-value collection (names compared without case; a name
// repeated in one element is an error of the read).
//
// Level conversions (one table in the reader; the three levels add):
//   volume  "masterVolume", "volume", "zoneVolume"   linear gain v -> 20 log10 v dB (v <= 0: -96), sum -96..12
//   tune    "masterTune", "tune", "zoneTune"         pitch ratio v -> 1200 log2 v cents (v <= 0: 0), summed
//   pan     "masterPan", "pan", "zonePan"            0..1 -> (v - 0.5) x 254 truncated; the greatest level wins
//   keys and velocities                              rounded; the zone's range kept inside the program's
//
// Program and group values are parsed once into caller-owned records (their BeenFilled flag); each zone
// starts as a copy of its group record. The group record carries the filter, the start criteria, the
// internal modulators (glide, LFO type, envelopes) and the external modulators as routings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/zone.h"
#include "samples/extract.h"

namespace velunor {

// The values of one element: each "<V name= value=>" child, and every other child tag's text with an
// empty value. Throws Error (kBadFormat) when a name occurs twice.
class KontaktValues {
 public:
  KontaktValues() = default;
  // Loads the element that begins at start; where names the element in the error.
  static KontaktValues Load(const std::string& text, size_t start, const std::string& where);
  bool Has(const std::string& name) const;
  const std::string* Find(const std::string& name) const;
  // The first name that contains the fragment (case as written), or nullptr.
  const std::string* NameContaining(const std::string& fragment) const;
  size_t size() const { return values_.size(); }

 private:
  std::map<std::string, std::string> values_;    // lower-case name -> value
  std::map<std::string, std::string> original_;  // lower-case name -> name as written
};

// True when the name is present. A numeric value comes back as a double ("." decimal point); into a
// whole-number variable it is rounded (halves to even). A text that is no number leaves a numeric variable
// unchanged (and gives false). A missing name leaves the variable unchanged.
bool ReadKontaktParam(const KontaktValues& values, const std::string& name, double& out);
bool ReadKontaktParam(const KontaktValues& values, const std::string& name, int32_t& out);
bool ReadKontaktParam(const KontaktValues& values, const std::string& name, std::string& out);

// The conversions of the table above.
int32_t KontaktVolumeToDb(double gain);
double KontaktTuneToCents(double ratio);
int32_t KontaktPanToPan(double pan);

// The start-criteria element at position of the group text: controller range, key switch or round robin.
void ReadKontaktStartCriteria(CKontaktStruct& zone, size_t position, const std::string& groupXML);

// The group's internal and external modulators into the group record. A modulation table without "t0"
// throws.
void ReadKontaktGroupModulators(CKontaktStruct& group, const std::string& groupXML);

// One zone. sourceColumn: the WaveMap column that holds each entry's source sample (3 for targets that
// reference their samples, 0 for those that convert them). A zone whose sample matches no entry keeps the
// SampleNum of its copy (-1 for a fresh group record, so that it is not handed over).
CKontaktStruct GetKZFromKontakt(const std::string& instrumentPath, const std::string& instrumentXML,
                                const std::string& groupXML, const std::string& zoneXML, const SampleNameTable& waveMap,
                                CKontaktStruct& programRecord, CKontaktStruct& groupRecord, size_t sourceColumn = 3);

// The sample reference of a zone as written: "file", else "file_ex" decoded; "" when neither.
std::string KontaktZoneSampleReference(const std::string& zoneXML);
// The reference made a path: relative ones from the instrument's folder, a case-insensitive match of each
// component where the exact name is absent.
std::string ResolveKontaktSamplePath(const std::string& instrumentPath, const std::string& reference);

// The "NiSS_Group" elements of "Groups" and the "NiSS_Zone" elements of "Zones", in file order.
void SplitKontaktInstrument(const std::string& instrumentXML, std::vector<std::string>& groups,
                            std::vector<std::string>& zones);

// The zone's group number: the digits after "groupIdx=" (0 when there are none).
int32_t KontaktZoneGroupIndex(const std::string& zoneXML);

}  // namespace velunor
