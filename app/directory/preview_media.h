// Preview loaders for samples inside sampler media and bank files: E-mu, Ensoniq, Kurzweil, Roland S-7x,
// the MPC, Emax, Synclavier, Emulator X, Unity, UVI, Motif, MV-8000, A-Series, Kompakt and SampleTank
// items. Each reads only the bytes its sample needs, every read checked against what the source holds.
#pragma once

#include <cstdint>

#include "directory/preview.h"

namespace velunor {

// True when the request's type has a loader here; sound is then filled (throws velunor::Error when the
// sample cannot be read or its fields point outside the source). A device read's questions go to the asker.
bool LoadMediaPreview(Asker& asker, const PreviewRequest& request, PreviewSound& sound);

}  // namespace velunor
