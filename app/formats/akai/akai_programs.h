// Akai S1000/S3000 program tidying on a volume image: the clean-up (stereo order, missing samples, keygroup
// merging, sorting, splitting of programs of more than 99 keygroups, re-rooting of samples that only
// key-tracking zones play) and the expansion of keygroups into one zone each.
#pragma once

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::akai {

inline constexpr int kAkaiMaxProgramKeygroups = 99;

// Cleans up every program of the image in place; an S5000 program file (.akp) only has its keygroups sorted by
// low key (false). nameRule: a zone is used when it names anything (else:
// when it names a sample of the image, and zones naming missing samples are emptied; CheckAkaiCompliance
// runs last). True when a program was split. A split that needs more directory entries than are free is
// refused with a message (the program keeps its keygroups), put to the asker.
bool CleanUpAkaiProgram(Asker& asker, ByteBuffer& image, bool nameRule = false);
// Samples that only key-tracking zones play get root key 60; every zone playing them is retuned by
// (60 - old root) * 256.
void CheckAkaiCompliance(Asker& asker, ByteBuffer& image);

// Splits every keygroup with more than one named zone into keygroups of one zone each, appended after the
// program's keygroups (objects behind the program move back by whole clusters). A result above 255
// keygroups (the count is one byte) is refused with a message: false, image unchanged.
bool ExpandAkaiKeygroups(Asker& asker, ByteBuffer& image);

}  // namespace velunor::akai
