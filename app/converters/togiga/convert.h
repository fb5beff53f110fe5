// The direct conversions into .gig by source kind, for the dispatcher and the probe.
#pragma once

#include <functional>
#include <string>

#include "converters/togiga/giga_frame.h"

namespace velunor::togiga {

// Converts the file at source into destFolder with the converter of its kind: .wav and .aif files,
// ReCycle loops (.rcy), Akai volume images (.ak1, .ak3), Roland S-700 object images (.rol), E-mu EOS banks
// (.eos, .e4b), E3/E3X/ESi banks (.esi, .e3b, .e3x), Kurzweil files (.krz, .k25, .k26; a split set joined
// from its parts), Ensoniq instruments (.efe, .efa), SoundFonts (.sf2; when destFolder cannot be written the
// user picks a folder), EXS24 instruments (.exs), HALion programs
// (.fxp), Kontakt instruments (.nki) and SampleCell files
// (.ins). An unknown kind fails. The samples an EXS24 or Kontakt instrument names are looked for with
// openSampleSearch (GigaConversionRun::openSampleSearch). The questions go to asker.
GigaConversionRun ConvertToGiga(Asker& asker, const std::string& source, const std::string& destFolder,
                                bool showFinished = false, std::function<GigaSampleFinder()> openSampleSearch = {});

// The direct .gig converter of an E-mu, Kurzweil or Ensoniq image that a family's reader assembled, for the
// routes and the bulk walks. kind: ".eos", ".e4b", ".esi", ".e3b", ".e3x", ".krz", ".k25", ".k26", ".efe" or
// ".efa"; source: the path (or name) the output is named after where the image names nothing; program: a
// Kurzweil program's offset (0: the whole file). Results: 2 done, 1 failed, refused or no samples, 3 an
// E-mu conversion was cancelled. The image is emptied. run, when given, gets the files and the error, and
// its asker the questions; without it they go to asker.
int32_t ConvertImageToGiga(Asker& asker, const std::string& kind, const std::string& source, ByteBuffer& image,
                           const std::string& destFolder, bool showFinished, int64_t program = 0,
                           GigaConversionRun* run = nullptr);

}  // namespace velunor::togiga
