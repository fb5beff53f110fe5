#include "translate/driver_registry.h"

#include <map>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "translate/drivers.h"

namespace velunor {

namespace {

std::map<int32_t, DriverEntry>& Table() {
  static std::map<int32_t, DriverEntry> table;
  return table;
}

}  // namespace

void RegisterDriver(int32_t sourceType, std::string routine, DriverFn run) {
  if (Table().count(sourceType))
    throw Error(err::kInvalidCall, "a driver for file type " + std::to_string(sourceType) + " is registered already",
                "RegisterDriver");
  if (FindDriverByRoutine(routine))
    throw Error(err::kInvalidCall, "the driver " + routine + " is registered already", "RegisterDriver");
  Table().emplace(sourceType, DriverEntry{sourceType, std::move(routine), std::move(run)});
}

const DriverEntry* FindDriver(int32_t sourceType) {
  const auto it = Table().find(sourceType);
  return it == Table().end() ? nullptr : &it->second;
}

const DriverEntry* FindDriverByRoutine(std::string_view routine) {
  for (const auto& [type, entry] : Table())
    if (entry.routine == routine) return &entry;
  return nullptr;
}

std::vector<int32_t> RegisteredDriverTypes() {
  std::vector<int32_t> types;
  for (const auto& [type, entry] : Table()) types.push_back(type);
  return types;
}

ScopedDriver::ScopedDriver(int32_t sourceType, std::string routine, DriverFn run) : sourceType_(sourceType) {
  RegisterDriver(sourceType, std::move(routine), std::move(run));
}

ScopedDriver::~ScopedDriver() { Table().erase(sourceType_); }

void RegisterTranslateDrivers() {
  RegisterDriver(ft::kExs24, "EXStoEXS", EXStoEXS);
  RegisterDriver(ft::kSfz, "SFZToEXS", SFZToEXS);
  RegisterDriver(ft::kUnityDs1Bank, "UnityToEXS", UnityToEXS);
  RegisterDriver(ft::kReasonPatch, "ReasonToEXS", ReasonToEXS);
  RegisterDriver(ft::kHalionProgram, "HALionToEXS", HALionToEXS);
  RegisterDriver(ft::kMachFive, "MachFiveToEXS", MachFiveToEXS);
  RegisterDriver(ft::kShortCircuitGroup, "ShortCircuitToEXS", ShortCircuitToEXS);
  RegisterDriver(ft::kReaktorMap, "ReaktorToEXS", ReaktorToEXS);
  RegisterDriver(ft::kKontaktInstrument, "KontaktToEXS", KontaktToEXS);
  RegisterDriver(ft::kBatteryKit, "BatteryToEXS", BatteryToEXS);
  RegisterDriver(ft::kVstSamplesText, "LM4ToEXS", LM4ToEXS);
}

}  // namespace velunor
