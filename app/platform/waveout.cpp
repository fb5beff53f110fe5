/*
 * Walks the sound cards and the PCM devices of each, collecting a label for those that support
 * playback. Each card's control handle is closed before the next card is opened.
 */
#include "platform/waveout.h"

#include <alsa/asoundlib.h>

#include <string>

namespace velunor::platform {

namespace {

std::vector<std::string> QueryAlsa() {
  std::vector<std::string> out;
  // ALSA takes -1 as the request for the first card and hands it back after the last.
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) {
    const std::string hw = "hw:" + std::to_string(card);
    snd_ctl_t* ctl = nullptr;
    // A card that cannot be opened is skipped.
    if (snd_ctl_open(&ctl, hw.c_str(), 0) < 0) continue;
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_malloc(&info);
    std::string cardName = hw;
    if (snd_ctl_card_info(ctl, info) == 0) cardName = snd_ctl_card_info_get_name(info);
    snd_ctl_card_info_free(info);
    int dev = -1;
    while (snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
      snd_pcm_info_t* pcm = nullptr;
      snd_pcm_info_malloc(&pcm);
      snd_pcm_info_set_device(pcm, static_cast<unsigned>(dev));
      snd_pcm_info_set_subdevice(pcm, 0);
      snd_pcm_info_set_stream(pcm, SND_PCM_STREAM_PLAYBACK);
      // The query fails for capture-only devices, which keeps them out.
      if (snd_ctl_pcm_info(ctl, pcm) == 0) out.push_back(cardName + ": " + snd_pcm_info_get_name(pcm));
      snd_pcm_info_free(pcm);
    }
    snd_ctl_close(ctl);
  }
  return out;
}

}  // namespace

std::vector<std::string> WaveOutDevices() { return QueryAlsa(); }

}  // namespace velunor::platform
