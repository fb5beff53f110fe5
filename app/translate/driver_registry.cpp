/*
 * Keeps two process-wide tables: the drivers registered by source type, and entries made on demand
 * that run the generic zone driver for a type that has only a zone reader. Lookup by type tries
 * the first table before the second, while lookup by routine name and the list of types see
 * registered drivers only.
 */
#include "translate/driver_registry.h"

#include <map>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/type_registry.h"
#include "model/zone_readers.h"
#include "translate/driver_zones.h"

namespace velunor {

namespace {

TypeRegistry<DriverEntry>& Table() {
  static TypeRegistry<DriverEntry> table("driver");
  return table;
}

// The generic zone driver's entries, made for a type when it is first asked for.
std::map<int32_t, DriverEntry>& GenericEntries() {
  // Map nodes stay put while others are added, so a pointer that FindDriver returned earlier still
  // points at its entry.
  static std::map<int32_t, DriverEntry> entries;
  return entries;
}

}  // namespace

void RegisterDriver(int32_t sourceType, std::string routine, DriverFn run) {
  if (FindDriverByRoutine(routine))
    throw Error(err::kInvalidCall, "the driver " + routine + " is registered already", "RegisterDriver");
  Table().Add(sourceType, DriverEntry{sourceType, std::move(routine), std::move(run)});
}

const DriverEntry* FindDriver(int32_t sourceType) {
  if (const DriverEntry* entry = Table().Find(sourceType)) return entry;
  if (!FindZoneReader(sourceType)) return nullptr;
  auto [it, made] = GenericEntries().try_emplace(sourceType);
  if (made) {
    it->second.sourceType = sourceType;
    it->second.routine = "ZoneReaderToEXS";
    // The driver signature carries no source type, so the lambda keeps its own copy to pass on.
    it->second.run = [sourceType](const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                                  std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                                  SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished) {
      return ZoneReaderToEXS(services, sourceType, sourcePath, destPath, selection, fileLocation, targetType, catalogue,
                             out, showFinished);
    };
  }
  return &it->second;
}

const DriverEntry* FindDriverByRoutine(std::string_view routine) {
  for (const int32_t type : Table().Codes())
    if (const DriverEntry* entry = Table().Find(type); entry->routine == routine) return entry;
  return nullptr;
}

std::vector<int32_t> RegisteredDriverTypes() { return Table().Codes(); }

ScopedDriver::ScopedDriver(int32_t sourceType, std::string routine, DriverFn run) : sourceType_(sourceType) {
  RegisterDriver(sourceType, std::move(routine), std::move(run));
}

// Runs only when the constructor succeeded, so a refused registration does not take out the driver
// that was there first.
ScopedDriver::~ScopedDriver() { Table().Remove(sourceType_); }

}  // namespace velunor
