// The direct conversions into .gig by source kind, for the dispatcher and the probe.
#pragma once

#include <string>

#include "formats/togiga/giga_frame.h"

namespace velunor::togiga {

// Converts the file at source into destFolder with the converter of its kind: .wav and .aif files,
// ReCycle loops (.rcy), Akai volume images (.ak1, .ak3), Roland S-700 object images (.rol), E-mu EOS banks
// (.eos, .e4b), E3/E3X/ESi banks (.esi, .e3b, .e3x), SoundFonts (.sf2, written beside the SoundFont;
// destFolder starts the folder chooser when that folder cannot be written), EXS24 instruments (.exs), HALion
// programs (.fxp) and Kontakt instruments (.nki). An unknown kind fails.
GigaConversionRun ConvertToGiga(const std::string& source, const std::string& destFolder, bool showFinished = false);

}  // namespace velunor::togiga
