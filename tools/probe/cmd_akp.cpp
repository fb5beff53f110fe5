// S5000/S6000 program files: akai-dump of an .akp (its chunks with their offsets and the fields this system
// reads, as JSON).
#include <iostream>
#include <sstream>

#include "formats/akai/akp.h"
#include "foundation/bytebuffer.h"
#include "foundation/json.h"
#include "probe.h"

using namespace velunor;
using namespace velunor::akai;

namespace probe {

// Returns false, with nothing printed, when the bytes are not a program file, so the caller can go
// on to treat them as something else.
bool DumpAkpIfProgramFile(const ByteBuffer& bytes) {
  if (!IsAkpData(bytes)) return false;
  const AkpLayout l = ReadAkpLayout(bytes);
  auto sb = [&](int64_t at) { return ToSignedByte(bytes[at]); };
  std::ostringstream o;
  // The layout offsets reduced by 8 point at chunk data; a RIFF chunk header is 8 bytes long, so
  // the printed number is where the chunk itself begins. Data at 46 is shown as 38.
  o << "{\n \"riff_size\": " << GetDWordLE(bytes, 4) << ", \"prg\": " << l.prg << ", \"out\": " << l.out - 8
    << ", \"tune\": " << l.tune - 8 << ", \"lfo\": [" << l.lfo1 - 8 << ", " << l.lfo2 - 8 << "], \"mods\": "
    << l.mods - 8 << ",\n \"midi_program\": " << int(bytes[l.prgData + 1]) << ", \"keygroup_count\": "
    << l.declaredKeygroups << ", \"loudness\": " << int(bytes[l.out + 1]) << ", \"semitones\": " << sb(l.tune + 1)
    << ", \"cents\": " << sb(l.tune + 2) << ", \"tune_version\": " << l.tuneVersion << ",\n \"keygroups\": [";
  // Walks the keygroups found in the layout, while keygroup_count above is the number the file
  // declares, so the two can be compared.
  for (size_t m = 0; m < l.keygroups.size(); ++m) {
    const AkpKeygroupLayout& k = l.keygroups[m];
    o << (m ? "," : "") << "\n  {\"kgrp\": " << k.kgrp << ", \"kloc\": " << k.kloc - 8 << ", \"env\": ["
      << k.env[0] - 8 << ", " << k.env[1] - 8 << ", " << k.env[2] - 8 << "], \"filt\": " << k.filt - 8
      << ", \"low_key\": " << int(bytes[k.kloc + 4]) << ", \"high_key\": " << int(bytes[k.kloc + 5])
      << ", \"semitones\": " << sb(k.kloc + 6) << ", \"cents\": " << sb(k.kloc + 7) << ", \"zones\": [";
    for (int z = 0; z < 4; ++z) {
      // Zone fields are read relative to the chunk data; only the printed position goes back to
      // the header.
      const int64_t d = k.zone[z];
      o << (z ? ", " : "") << "\n    {\"at\": " << d - 8 << ", \"version\": " << int(bytes[d + kZoneVersion])
        << ", \"sample\": " << JsonString(GetAkpZoneName(bytes, d)) << ", \"low_velocity\": "
        << int(bytes[d + kZoneLowVel]) << ", \"high_velocity\": " << int(bytes[d + kZoneHighVel])
        << ", \"semitones\": " << sb(d + kZoneSemi) << ", \"cents\": " << sb(d + kZoneFine)
        << ", \"pan\": " << sb(d + kZonePan) << ", \"playback\": " << int(bytes[d + kZonePlayback]) << "}";
    }
    o << "]}";
  }
  o << "\n ]\n}\n";
  // The text is gathered first and sent in one piece, so an exception during the reads above
  // leaves no partial JSON on stdout.
  std::cout << o.str();
  return true;
}

}  // namespace probe
