// Test-mode captures of written disk images: name + ".TestMode" in the data folder, beside the detection
// dumps (TestModeDumpPath). Writers call it only while the TestMode setting is on.
#pragma once

#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// Writes the run-length capture (foundation/capture.h) of the image as name + ".TestMode" ("Akai", "Emu",
// "Ensoniq", "Roland"), replacing an earlier capture of that name. The progress shows in the asker's status
// window.
void WriteTestModeFile(Asker& asker, const ByteBuffer& image, std::string_view name);

}  // namespace velunor
