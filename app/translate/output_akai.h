// The Akai output object: every object returned becomes one S3000 program, built on the "AS3P" and "AS3K"
// records, in a volume image of its own with the samples its zones play (converted to Akai sample objects).
// Targets: 207 / 208 an .ak3 / .ak1 file in the folder given at the return; 34 / 35 a new volume, named
// after the object, in the partition an Akai item path names ("{IMAGE}\Partition A"). 208 and 35 take the
// S1000 form.
//
// Zones with equal key range and keygroup fields (filter, amplitude envelope, key tracking) share a
// keygroup, up to four zones (a stereo sample takes two). Each field is written so that the Akai keygroup
// zone reader reads it back: keys, velocities, root key (the sample's), tune, level against loudness 80,
// pan, playback, cutoff and envelope times; the template keeps every other byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/akai/akp_volume.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

bool IsAkaiWriterTarget(int32_t targetType);

// The program blocks (header and keygroups) of one object's zones, the samples converted into samples
// (names unique there). A zone whose sample file cannot be converted is left out (logged); more than 255
// keygroups are a format error. The conversions' questions go to asker.
ByteBuffer BuildAkaiProgramFromZones(Asker& asker, const std::vector<CKontaktStruct>& zones,
                                     akai::AkaiVolumeSamples& samples);

// The whole volume image of one object (program named name); more than 99 keygroups are split by the volume
// clean-up into programs of 99 (the name padded to ten characters, then " 1", " 2", ...).
ByteBuffer BuildAkaiObjectImage(Asker& asker, const std::vector<CKontaktStruct>& zones, const std::string& name,
                                int32_t targetType);

OutputWriter AkaiOutputWriter();
// The Roland output object for its targets and the Akai one for the Akai volume and image targets.
OutputWriter DefaultOutputWriter();

}  // namespace velunor
