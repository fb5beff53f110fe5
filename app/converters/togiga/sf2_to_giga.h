// SoundFont 2 files into .gig files: one Giga instrument per preset (or, with the setting SFPreference, per
// SoundFont instrument), 128 to a file, further files named after the one before ("X 1.gig", "X 1 1.gig").
// Every sample of the SoundFont goes into one pool, in header order, so a sample's index is its pool wave;
// every file of the run receives that pool.
//
// Settings (section Settings): GigaFormat (layers), SFPreference, SoundFontFileName (0: the file's own name,
// else the SoundFont's INAM name), GigaDOSSampleNames (1: legal sample names), FadeIns and FadeInValue (a
// fade-in of FadeInValue - 1 bytes on every pooled sample).
#pragma once

#include <cstdint>
#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"

namespace velunor::togiga {

// Converts the SoundFont at source into .gig files beside it, or, with intoFolder, into folder. When that
// folder cannot be written (a CD-ROM, a read-only mount, a folder without write access or without any
// write permission bit) the user picks a folder, the chooser starting at folder ("" = the program's
// folder); no folder ends with kGigaFailed. image receives the SoundFont without its sample data.
// kGigaDone, or kGigaFailed (failed, cancelled, refused or declined).
int32_t SoundFontToGigasampler(const std::string& source, ByteBuffer& image, GigaConversionRun& run,
                               bool showFinished = true, const std::string& folder = {}, bool intoFolder = false);

}  // namespace velunor::togiga
