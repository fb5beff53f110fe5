// Kontakt instrument texts for the tests, laid out as the instruments store them: the program's
// <Parameters>, a <Groups> list of NiSS_Group elements (parameters, start criteria, internal and external
// modulators, filter) and a <Zones> list of NiSS_Zone elements (groupIdx, parameters, sample, loops).
#pragma once

#include <string>
#include <vector>

namespace kontaktfixture {

inline std::string V(const std::string& name, const std::string& value) {
  return "<V name=\"" + name + "\" value=\"" + value + "\" />\r";
}

inline std::string Parameters(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string s = "<Parameters>\r";
  for (const auto& [n, v] : values) s += V(n, v);
  return s + "</Parameters>\r";
}

// A modulation table: t0..t127 as given (a negative value leaves the point out).
inline std::string ModTable(const std::vector<double>& points) {
  std::string s = "<ModTable version=\"0.0\">\r";
  for (size_t k = 0; k < points.size(); ++k)
    if (points[k] >= 0) s += V("t" + std::to_string(k), std::to_string(points[k]));
  return s + "</ModTable>\r";
}

inline std::vector<double> LinearTable() {
  std::vector<double> p(128);
  for (int k = 0; k < 128; ++k) p[static_cast<size_t>(k)] = k / 127.0;
  return p;
}

inline std::string ExtMod(int index, const std::string& source, const std::string& target, const std::string& intensity,
                          const std::string& extra = {}, const std::string& bypass = "no") {
  return "<NiSS_ExtMod index=\"" + std::to_string(index) + "\">\r" + V("source", source) + V("target", target) +
         V("intensity", intensity) + V("bypass", bypass) + extra + "</NiSS_ExtMod>\r";
}

inline std::string AhdsrVolume(const std::string& attack, const std::string& sustain) {
  return "<NiSS_IntMod index=\"0\">\r<Envelope type=\"ahdsr\" version=\"0.10\">\r" + V("attack", attack) +
         V("hold", "0") + V("decay", "500") + V("sustain", sustain) + V("release", "1500") + "</Envelope>\r" +
         V("target", "volume") + V("intensity", "1") + V("bypass", "no") + "</NiSS_IntMod>\r";
}

// The group of the tests: volume 0.5, tune 2, key switch 24-25, the "lp4pole" filter, an ahdsr volume
// envelope, cc 11 onto volume (0.6) with a linear table, cc 1 onto pan at 0.4 (rounds to nothing).
inline std::string FullGroup(int index) {
  std::string start = "<GroupStart>\r" + V("a", "1") + V("b", "2") + V("c", "3") + V("d", "4") +
                      "<StartCriteria index=\"0\" version=\"0.70\">\r" + V("mode", "on_key") + V("key_min", "24") +
                      V("key_max", "25") + "</StartCriteria>\r</GroupStart>\r";
  return "<NiSS_Group index=\"" + std::to_string(index) + "\">\r" +
         Parameters({{"volume", "0.5"}, {"pan", "0.5"}, {"tune", "2"}, {"keyTracking", "yes"}}) + start +
         "<IntModulators>\r" + AhdsrVolume("250", "0.5") + "</IntModulators>\r<ExtModulators>\r" +
         ExtMod(0, "midiCC", "volume", "0.6", V("ccNumber", "11") + ModTable(LinearTable())) +
         ExtMod(1, "midiCC", "pan", "0.4", V("ccNumber", "1")) + "</ExtModulators>\r" +
         "<Filter version=\"0.50\">\r" + V("type", "lp4pole") + V("resonance", "0.5") + V("cutoff", "0.7") +
         "</Filter>\r</NiSS_Group>\r";
}

inline std::string PlainGroup(int index) {
  return "<NiSS_Group index=\"" + std::to_string(index) + "\">\r" + Parameters({{"volume", "1"}}) + "</NiSS_Group>\r";
}

// A zone: file (or file_ex when coded is set), keys, velocities, root key and an optional loop.
inline std::string Zone(int group, const std::string& file, int loKey, int hiKey, int loVel, int hiVel, int root,
                        bool coded = false, const std::string& loops = {}) {
  return "<NiSS_Zone index=\"0\" groupIdx=\"" + std::to_string(group) + "\">\r" +
         Parameters({{"lowKey", std::to_string(loKey)}, {"highKey", std::to_string(hiKey)},
                     {"lowVelocity", std::to_string(loVel)}, {"highVelocity", std::to_string(hiVel)},
                     {"rootKey", std::to_string(root)}}) +
         "<Sample>\r" + (coded ? V("file", "") + V("file_ex", file) : V("file", file)) + "</Sample>\r" + loops +
         "</NiSS_Zone>\r";
}

inline std::string Loops(const std::string& mode, const std::string& alternating = "no") {
  return "<Loops>\r" + V("loopStart", "100") + V("loopLength", "1000") + V("mode", mode) +
         V("alternatingLoop", alternating) + "</Loops>\r";
}

inline std::string Instrument(const std::string& name, const std::vector<std::string>& groups,
                              const std::vector<std::string>& zones,
                              const std::string& program = Parameters({{"masterVolume", "1"}, {"masterPan", "0.5"}})) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r<NiSS_Program name=\"" + name +
                  "\">\r" + program + "<Groups>\r";
  for (const auto& g : groups) s += g;
  s += "</Groups>\r<Zones>\r";
  for (const auto& z : zones) s += z;
  return s + "</Zones>\r</NiSS_Program>\r";
}

}  // namespace kontaktfixture
