/*
 * Turns the name into a dump path and hands the image to WriteCaptureFile.
 */
#include "devices/testmode.h"

#include "devices/detect.h"
#include "foundation/capture.h"

namespace velunor {

void WriteTestModeFile(Asker& asker, const ByteBuffer& image, std::string_view name) {
  WriteCaptureFile(asker, image, TestModeDumpPath(name));
}

}  // namespace velunor
