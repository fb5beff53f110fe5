// A short mono 16-bit 44.1 kHz WAV of silence for tests that need a readable sample file, with a forward
// loop over frames 10..100 (an smpl chunk) when asked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace wavfixture {

inline void WriteWav(const std::filesystem::path& file, int frames, bool loop = false) {
  auto le = [](std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string body = "fmt ";
  le(body, 16, 4);
  for (auto [v, n] : {std::pair{1u, 2}, {1u, 2}, {44100u, 4}, {88200u, 4}, {2u, 2}, {16u, 2}}) le(body, v, n);
  if (loop) {
    body += "smpl";
    le(body, 60, 4);
    for (uint32_t v : {0u, 0u, 22675u, 60u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 10u, 100u, 0u, 0u}) le(body, v, 4);
  }
  body += "data";
  le(body, static_cast<uint32_t>(2 * frames), 4);
  body += std::string(static_cast<size_t>(2 * frames), '\0');
  std::string out = "RIFF";
  le(out, static_cast<uint32_t>(4 + body.size()), 4);
  std::ofstream(file, std::ios::binary) << out << "WAVE" << body;
}

}  // namespace wavfixture
