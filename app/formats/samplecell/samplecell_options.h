// The settings the SampleCell reader and sample writer read, loaded from a run's settings snapshot, and the
// Macintosh disk indexes the settings store keeps for the lookups. Each field's default is the value the
// program uses when the setting is absent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"

namespace velunor {

struct SampleCellOptions {
  // SampleCellMissingSamples (1 on): a sample missing from a Mac disk is left out without asking.
  bool ignoreMissingSamples = false;
  // SCBlankSampleThreshold: a sample of at most this many times 50 frames is written as a blank.
  int64_t blankSampleThreshold = 4;

  static SampleCellOptions Load(const SettingsSnapshot& settings);
  // The options as the store holds them now (a snapshot of its own).
  static SampleCellOptions Current();
};

// A disk's index lives in the store section named by its index key. Indexing writes it during a run and the
// lookups that follow read it back, so these read the store when asked; they are no part of a run's record.
namespace mac_index_store {
// The section's "Initialize" value ("-1" when the disk has no index).
std::string Initialized(std::string_view indexKey);
// One value of the index ("" when missing).
std::string Value(std::string_view indexKey, std::string_view name);
// Every value of the index as stored.
std::vector<SettingsRow> Rows(std::string_view indexKey);
}  // namespace mac_index_store

}  // namespace velunor
