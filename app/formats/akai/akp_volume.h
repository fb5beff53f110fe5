// An S5000/S6000 program file (.akp) and the .wav samples its zones name, as an Akai volume image: the
// directory at 0, one S3000 program at cluster 2 (0x4000) with its keygroups, and the samples from byte 49,152
// as S3000 sample objects (mode 0) or, for the .gig converter, as wave-pool entries in a temporary file
// (mode 202). Under the S1000 preference ("AkaiPreference" 35) a mode-0 image is turned into S1000 form.
//
// Zone sample names are looked up only as plain file names in the program's own folder: a name with a
// separator or a "." / ".." name counts as missing. A missing sample is reported once per name (the built-in
// waves SAWTOOTH, PULSE and SINE silently) and its zone left out. A stereo .wav takes two zones (left pan -50,
// right +50); a keygroup whose zones do not fit continues in a copy of itself behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "foundation/filetypes.h"
#include "foundation/names.h"

namespace velunor::akai {

inline constexpr int32_t kS5000ImportAkai = 0;
inline constexpr int32_t kS5000ImportGiga = ft::kGig;
inline constexpr int64_t kS5000ImportHead = 49152;

// One sample object of an assembled image: its name, length and place (offset from the end of the head).
struct AkaiImageObject {
  std::string name;
  int64_t length = 0;
  int64_t place = 0;
};
// The sample objects of a volume image being assembled: each sound file converted to 16-bit S3000 sample
// objects (a stereo file as its "-L"/"-R" halves), named uniquely in 12-character Akai form (or, without
// shortNames, as long-name placeholders) and appended to spill, each padded to whole clusters; objects
// gives each one's name, length and place in spill.
struct AkaiVolumeSamples {
  struct Made {
    std::string left, right;  // the names the zones use; right empty for a mono file
    bool stereo() const { return !right.empty(); }
  };
  bool shortNames = true;
  UsedNames used;  // Akai names given so far
  std::vector<AkaiImageObject> objects;
  ByteBuffer spill;

  // A file without sample data throws a format error.
  Made Convert(Asker& asker, const std::string& path, const std::string& stem);
  std::string Name(const std::string& longName, char side);
  void AddObject(const std::string& name, ByteBuffer& object);
};

// A volume image of one S3000 program: the directory (the program, then one entry per object), the program
// (header and keygroup blocks, named name, count and links set here) at cluster 2, and data behind the head
// (49,152 bytes, or more for a longer program). More than maxKeygroups keygroups (the clean-up splits a
// program of more than 99; the count byte holds 255) or 509 objects throw a format error.
ByteBuffer AssembleS3000ProgramImage(ByteBuffer program, const std::string& name,
                                     const std::vector<AkaiImageObject>& objects, const ByteBuffer& data,
                                     int32_t maxKeygroups = 99);

// Returns 2 when the image is built, 0 after an error (logged and shown in the "Translation Error" box; the
// image is then empty). sampleFile: "" in mode 0; in mode 202 the temporary file holding the wave-pool
// entries, recorded as the image's sample temporary file (objectbuffers.h). Every .wav used is removed from
// fileList. shortNames: 12-character Akai names; otherwise long names travel as placeholders.
// The messages go to the asker.
int32_t S5000ToAkai(Asker& asker, const std::string& akpPath, ByteBuffer& image, int32_t mode,
                    std::string& sampleFile, std::vector<std::string>& fileList, bool shortNames);

}  // namespace velunor::akai
