/*
 * Serves a run's settings from rows kept in memory, which copies of a snapshot share through one
 * Data record. Take fixes the root and loads the first section; Text, with Int and Bool on top of
 * it, searches rows that SectionRows loads on first need. Save writes the store, then the same
 * rows, so the lock guards both lookup and change.
 */
#include "foundation/settings_snapshot.h"

#include <map>
#include <mutex>
#include <vector>

#include "foundation/paths.h"
#include "foundation/settings.h"

namespace velunor {

struct SettingsSnapshot::Data {
  std::string root;
  std::mutex lock;
  // Section names as the first reader spelled them; the store matches them as it always does, so two
  // spellings of one section are two reads of the same rows.
  std::map<std::string, std::vector<SettingsRow>, std::less<>> sections;

  std::vector<SettingsRow>& SectionRows(std::string_view section) {
    // The caller holds lock, except in Take, where nobody else has the record yet. Map nodes stay
    // put, so the returned reference survives later sections being added.
    auto it = sections.find(section);
    if (it == sections.end())
      it = sections.emplace(std::string(section), ReadSettingsSection(root, section)).first;
    return it->second;
  }
};

SettingsSnapshot SettingsSnapshot::Take() {
  SettingsSnapshot s;
  s.data_ = std::make_shared<Data>();
  s.data_->root = SettingsRoot();
  s.data_->SectionRows(SettingsSection());
  return s;
}

std::string SettingsSnapshot::Text(std::string_view name, std::string_view defaultValue,
                                   std::string_view section) const {
  std::lock_guard<std::mutex> g(data_->lock);
  for (const auto& [n, v] : data_->SectionRows(section))
    if (EqualNoCase(n, name)) return v;
  return std::string(defaultValue);
}

int64_t SettingsSnapshot::Int(std::string_view name, int64_t defaultValue, std::string_view section) const {
  // A missing name and a stored empty text arrive here alike, as "".
  return OptionTextToInt(Text(name, "", section), defaultValue);
}

bool SettingsSnapshot::Bool(std::string_view name, bool defaultValue, std::string_view section) const {
  return Int(name, defaultValue ? 1 : 0, section) != 0;
}

void SettingsSnapshot::Save(std::string_view name, std::string_view value, std::string_view section) {
  SaveSetting(data_->root, section, name, value);
  std::lock_guard<std::mutex> g(data_->lock);
  // A section not read so far is loaded now, after the store was written.
  auto& rows = data_->SectionRows(section);
  for (auto& [n, v] : rows)
    if (EqualNoCase(n, name)) {
      v = std::string(value);
      return;
    }
  rows.emplace_back(std::string(name), std::string(value));
}

}  // namespace velunor
