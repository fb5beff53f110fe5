// The settings a run reads, taken once at its start. A run takes a snapshot, hands it (or the typed options
// records loaded from it) down, and every later read of the run sees the values as they were when it began:
// a change made in another window takes effect at the next run. A value the run saves itself goes to the
// store and into the snapshot, so a later read of the same run sees it, as before.
//
// The program root's "Settings" section is read when the snapshot is taken; any other section at its first
// read. Copies share one snapshot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velunor {

class SettingsSnapshot {
 public:
  // A snapshot of the program root (SettingsRoot()) of the user's store.
  static SettingsSnapshot Take();

  // As GetOption / GetOptionInt / GetOptionBool, from the snapshot.
  std::string Text(std::string_view name, std::string_view defaultValue,
                   std::string_view section = "Settings") const;
  int64_t Int(std::string_view name, int64_t defaultValue, std::string_view section = "Settings") const;
  bool Bool(std::string_view name, bool defaultValue, std::string_view section = "Settings") const;

  // As SaveOption: writes the store, and the snapshot sees the value from now on.
  void Save(std::string_view name, std::string_view value, std::string_view section = "Settings");

 private:
  struct Data;
  std::shared_ptr<Data> data_;
};

}  // namespace velunor
