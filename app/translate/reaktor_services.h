// The Reaktor sample-map writers behind the bulk walks of Akai drives and Ensoniq directories (target 221).
#pragma once

namespace velunor {

// Adds target 221 to the Akai and Ensoniq bulk hooks, keeping the targets installed before.
void InstallReaktorMapBulkHooks();

}  // namespace velunor
