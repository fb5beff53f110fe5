// The wave-output devices of this machine (ALSA PCM playback devices of the sound cards). Without a sound
// card the list is empty; a failing ALSA query is no error either.
#pragma once

#include <string>
#include <vector>

namespace velunor::platform {

// Product names of the playback devices, one per card device ("<card name>: <device name>").
std::vector<std::string> WaveOutDevices();

}  // namespace velunor::platform
