// S1000/S3000 programs of one Akai volume image into S5000/S6000 program files (.akp). Programs that share a
// MIDI channel and program number are merged into one file; the samples are the .wav files an export
// wrote beside them, named in the export's table.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "formats/akai/akai_extract.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor {
class Asker;
}

namespace velunor::akai {

// What the sample export wrote: the sample name each .wav was written under (a stereo pair folded into one
// file appears once, under its name without the stereo suffix).
struct AkpSampleExport {
  std::vector<std::string> names;
};

struct AkpProgramFile {
  std::string fileName;  // a plain file name ending ".akp", safe to join to the destination folder
  ByteBuffer bytes;
  int keygroups = 0;
};

// The program files of a volume image, in the order channel 1-16, program number 1-128. Programs on omni
// (channel byte 255) go with channel 1. destFolder is where the .wav files lie (long sample names are
// checked against it); an image whose programs or keygroups leave it throws a format error.
std::vector<AkpProgramFile> BuildAkpPrograms(Asker& asker, const ByteBuffer& image, const AkpSampleExport& exported,
                                             const std::filesystem::path& destFolder);

// Writes each file into destFolder (a temporary file renamed over any file of the same name).
void WriteAkpPrograms(const std::filesystem::path& destFolder, const std::vector<AkpProgramFile>& files);

// The whole conversion of one volume image: its samples written as .wav files into the destination folder
// (destPath itself when it is a folder, else its folder part), then the program files beside them. A
// finish message is shown when showFinish is set; sourceName (default: the name of the image's first entry)
// names the source in it. 2 when finished, 1 when the sample export failed or was cancelled, or an error
// stopped the run (logged and shown in the "Translation Error" box). Both boxes go to the asker.
int32_t AkaiToAKP(Asker& asker, const std::string& destPath, const ByteBuffer& image, bool showFinish = true,
                  std::string sourceName = {}, const AkaiDetachedData& detached = {});

}  // namespace velunor::akai
