/*
 * Builds the option record of a run from its settings. The bias text is split into a list that
 * zones share through a pointer, and both the built-in and the loaded defaults use the same
 * splitter. ModelOptions::Load reads that list along with the other settings.
 */
#include "model/model_options.h"

#include "foundation/settings_snapshot.h"
#include "model/zone.h"
#include "foundation/run_options.h"

namespace velunor {

namespace {

std::vector<std::string> SplitAtBars(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    // The rest after the last bar is a field too, so "a||b" gives "a", an empty field and "b", and
    // an empty text gives one empty field.
    if (bar == std::string::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

}  // namespace

ZoneDefaults ZoneDefaults::FromText(const std::string& biasText) {
  // Zones are made by the thousand; the text is split again only when it differs from the last one.
  thread_local std::string lastText;
  thread_local std::shared_ptr<const std::vector<std::string>> lastList;
  if (!lastList || biasText != lastText) {
    // A new list replaces the remembered pointer and the old list is not edited, so zones still
    // holding it keep their records. Being per thread, the remembered pair needs no lock.
    lastList = std::make_shared<const std::vector<std::string>>(SplitAtBars(biasText));
    lastText = biasText;
  }
  return ZoneDefaults{lastList};
}

ZoneDefaults ZoneDefaults::Builtin() {
  // Split on first use and shared from then on; copies of the result point to the same list.
  static const ZoneDefaults builtin{
      std::make_shared<const std::vector<std::string>>(SplitAtBars(DefaultBiasString()))};
  return builtin;
}

ZoneDefaults ZoneDefaults::Load(const SettingsSnapshot& settings) {
  static const std::string defaultText = DefaultBiasString();
  return FromText(settings.Text("BiasStr", defaultText, "Settings"));
}

ModelOptions ModelOptions::Load(const SettingsSnapshot& settings) {
  ModelOptions o;
  o.zone = ZoneDefaults::Load(settings);
  o.akaiExtMod = settings.Text("AkaiExtMod", "0", "Settings");
  o.noKurzweilSampleEnvelopes = settings.Int("NoKurzweilSampleEnvelopes", 0, "Settings") != 0;
  o.exsAttackZero = settings.Bool("EXSAttackZero", false, "Settings");
  return o;
}

template <>
ModelOptions CurrentOptions<ModelOptions>() {
  return ActiveOrLoadedOptions<ModelOptions>();
}

}  // namespace velunor
