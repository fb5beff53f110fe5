// The entry points this folder registers: the translation drivers of source files, by source type.
#include "foundation/filetypes.h"
#include "translate/driver_registry.h"
#include "translate/drivers.h"

namespace velunor {

// services.cpp builds this name by joining Register_ to a folder name from the build's list, so a
// rename here must match that list. RegisterFolderEntryPoints calls it once per process, because
// the tables refuse a second entry for a type. The order of the lines is free.
void Register_translate() {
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
