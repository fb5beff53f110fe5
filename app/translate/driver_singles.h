// Mapping loose sample files into one instrument: each sample sits on its root key (the root key its file
// holds, else a note its name gives, else middle C) and the key ranges are spread between neighbours so
// that together they cover every key once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "translate/driver_services.h"
#include "zones/driver_output.h"

namespace velunor {

struct MappedSample {
  std::string path;
  int32_t root = 60;
  int32_t lo = 0;
  int32_t hi = 127;
  int32_t tune = 0;  // cents the zone tunes the file by so that it plays in tune at its root
};

// The root key of one sample file: its sampler chunk's pitch (unity note and pitch fraction, rounded to the
// nearest key; the tune takes up the rest), else the last word of its name that is a note ("Piano_C4",
// "Bass 45"), else 60. Reading the file shows in the asker's status window.
MappedSample MapSampleFile(Asker& asker, const std::string& path);
int32_t SampleRootKey(Asker& asker, const std::string& path);

// The samples in root-key order with ranges that meet without gaps or overlaps from key 0 to 127: each
// range ends spanPercent of the way (halfway by default) to the next sample's root, leaving at least one key
// to each later sample. Samples beyond the 128th get no range and are left out (the log says how many).
std::vector<MappedSample> SpreadKeyRanges(std::vector<MappedSample> samples, int32_t spanPercent = 50);

// The name of the object made from a loose sample file: its file name without the extension, followed by
// the extension (" WAV", " AIF") when another sample file of its folder has the same name with another
// extension (UPPER.WAV and UPPER.AIF become "UPPER WAV" and "UPPER AIF", never one name for both).
std::string LooseSampleObjectName(const std::string& path);

// Translates the sample files as one instrument named masterName into the target type, in destPath,
// through the output object. Driver results (2 ended, 1 stop).
int32_t MapSingleSamples(const DriverServices& services, const std::string& destPath,
                         const std::vector<std::string>& files, const std::string& masterName, int32_t targetType,
                         std::unique_ptr<OutputObject>& out, bool showFinished);

}  // namespace velunor
