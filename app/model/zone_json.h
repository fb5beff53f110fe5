// The JSON form of a zone record, as the probe's zone dumps print it: one object with every public field of
// the zone in declaration order, the sample description as "wInfo", then "numMods", the three envelope
// records ("Envs", index 0 pitch, 1 filter, 2 amplitude), the modulation list ("Mods") and the two velocity
// curves. Flags print as true/false; singles print with the shortest text that reads back to the same
// single.
#pragma once

#include <string>

#include "model/zone.h"

namespace velunor {

std::string ZoneToJson(const CKontaktStruct& zone);
std::string WavFileInfoToJson(const CWAVFileInfo& info);
std::string EnvToJson(const CEnv& env);
std::string ModToJson(const CMod& mod);

}  // namespace velunor
