// Disk-tool utilities: the last-record flags of the voice lists of a Yamaha .w2v file.
//
// .w2v voice table: 4096 bytes at offset 512, rows of 16 bytes: first-record offset (32-bit BE; 0 or
// below: empty row) and record count (32-bit BE). A record starts with its length L (32-bit BE); byte +50
// is 1 on the last record of its list, else 0; the next record starts 80 + L rounded up to 16 bytes later.
#pragma once

#include <string_view>

namespace velunor {

// Rewrites the flag byte of every listed record in place. Offsets and lengths are checked against the
// file: a list that runs outside the file stops there (logged). Throws velunor::Error when the file cannot
// be opened.
void FixW2vVoiceFlags(std::string_view path);

}  // namespace velunor
