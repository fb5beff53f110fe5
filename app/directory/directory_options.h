// The settings the listing walks, previews, the sample search and reference fixing read, as one record.
// A command that reads several loads it once at its start (CurrentOptions<DirectoryOptions>()); a run that
// holds an OptionsScope<DirectoryOptions> hands its own down. See foundation/foundation_options.h.
#pragma once

#include <cstdint>
#include <string>

#include "directory/samplesearch.h"
#include "foundation/foundation_options.h"
#include "foundation/settings_snapshot.h"

namespace velunor {

struct DirectoryOptions {
  bool allMacFiles = false;      // AllMacFiles "1": a Macintosh disk lists every file, not only samplers'
  bool allEnsoniqFiles = false;  // AllEnsoniqFiles "1": an Ensoniq directory lists every entry
  bool synclavierCategories = true;  // SynclavierCategories: a Synclavier disk's top lists its categories
  bool fantomNoInit = false;         // FantomNoINIT: a Fantom .svd lists no initial (unused) entries
  int64_t immediateEmuRead = 0;      // ImmediateEmuRead (low byte): an E-mu disk's banks are read when listed
  bool showSampleInfo = false;       // ShowSampleInfo 1: a preview shows the sample's header text
  std::string sampleEditorPath;      // SampleEditorPath
  // GetNonExts as the folder listing reads it: text taken as a number, anything else counts as 0.
  std::string getNonExtsText = "1";

  // The sample search (FindSample) and reference fixing.
  SampleSearchPrefs search;                   // FixReferences* and GetNonExts as a whole number
  int32_t catalogDisk = 1;                    // CatalogDisk: the catalogue's state
  bool forceFixReferences = false;            // ForceFixReferences
  bool replaceCharCaseSensitive = false;      // ReplaceCharCaseSensitive
  bool fixReferencesChangeFileName = false;   // FixReferencesChangeFileName
  bool batteryWriteRelativePaths = false;     // BatteryWriteRelativePaths
  bool kontaktWriteRelativePaths = true;      // KontaktWriteRelativePaths
  bool controlFileSampleFileUpdate = false;   // ControlFileSampleFileUpdate
  int32_t replaceCharFileOperation = 0;       // ReplaceCharFileOperation: 0 move, 1 copy, 2 none, else flags
  int32_t replaceCharPathBehavior = 0;        // ReplaceCharPathBehavior

  static DirectoryOptions Load(const SettingsSnapshot& settings);
};

template <>
DirectoryOptions CurrentOptions<DirectoryOptions>();

// The record areas stored for a WaveFrame disk of this signature in section (empty when none is stored),
// read when asked: a walk stores them the first time it scans the disk and reads them back later.
std::string StoredWaveFrameAreas(const std::string& signature, const char* section);

}  // namespace velunor
