// The Reality converters behind the Akai and Ensoniq bulk translations (target 204), installed at start-up
// beside the converters already installed for other targets.
#pragma once

#include <cstdint>

namespace velunor::reality {

void InstallRealityBulkConverters();

}  // namespace velunor::reality
