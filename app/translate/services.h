// Connects the layers at start-up: each lower layer declares the services it needs from above (device
// detection for image paths, the sample extractors per source type, the sample-file work of SMDI, the
// SoundFont bank head); this installs the program's implementations. The program and velunor-probe call it
// once before anything else runs; calling it again does nothing.
#pragma once

namespace velunor {

void InstallProgramServices();

}  // namespace velunor
