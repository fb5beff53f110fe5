// Fixing the sample references of instrument files: every reference is checked, a sample that is not where
// the reference says is looked for (FindSample), and the new location is written into the instrument, which
// is then saved through a temporary file renamed over the original. Paths read from instruments are only
// read: the sample files themselves are renamed or copied only by the user's rename rules.
//
// Formats: EXS24 (.exs), HALion (.fxp), Battery (.kit) and Kontakt (.nki, .nkm). Other instrument types in
// the list are passed over with a log line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// One reference that was rewritten.
struct ReferenceChange {
  std::string instrument;
  std::string oldPath;
  std::string newPath;
};

// files: the instrument paths (emptied on return). image: when it holds data on entry, only the first file
// is treated, its content taken from image, and the changed image left there (nothing is written; Battery
// kits and Kontakt files are not examined). catalog: the caller's sample catalogue, grown by the searches.
// rules: the result text of the rules dialog (empty, "dontrename", or a mode word and NUL-separated
// find/replace pairs), used when the setting FixReferencesChangeFileName is on or replace is set. changes,
// when given, receives every rewritten reference. The run's questions go to the asker. Returns 2 (ended
// normally or stopped by the user).
int32_t FixReferences(Asker& asker, std::vector<std::string>& files, ByteBuffer& image, std::vector<std::string>& catalog,
                      std::string& rules, bool replace = false, std::vector<ReferenceChange>* changes = nullptr);

// The samples an instrument refers to, as the reference search finds them (in reference order, each
// once); the instrument is only read. Formats as above; any other type gives none.
std::vector<std::string> InstrumentSamplePaths(Asker& asker, const std::string& instrument,
                                               std::vector<std::string>& catalog);

}  // namespace velunor
