// S-700 disk images for tests, written from the on-disk layout alone (hard disk: directories from block
// 1284, parameter areas from block 2156, sample units from block 5548, unit table at block 1028), over the
// blank disk that the Roland format lays down.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/format.h"
#include "roland/s700/s700_image.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace s700test {

namespace fs = std::filesystem;

// Byte locations of the hard-disk layout.
inline constexpr int64_t kVolDir = 657408, kPrfDir = 661504, kPatDir = 677888, kParDir = 710656, kSmpDir = 841728;
inline constexpr int64_t kVolRec = 1103872, kPrfRec = 1136640, kPatRec = 1398784, kParRec = 1923072,
                         kSmpRec = 2447360;
inline constexpr int64_t kFat = 1028 * 512;
inline constexpr int64_t kUnit = 9216;
inline constexpr int64_t kImageBlocks = 50000;

// A disk image in memory, saved to a file for the readers.
struct Disk {
  std::vector<uint8_t> b;

  void Put16(int64_t at, int v) {
    b[static_cast<size_t>(at)] = static_cast<uint8_t>(v & 0xFF);
    b[static_cast<size_t>(at + 1)] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  int Get16(int64_t at) const {
    return static_cast<int16_t>(b[static_cast<size_t>(at)] | b[static_cast<size_t>(at + 1)] << 8);
  }
  void Put24(int64_t at, int v) {
    for (int i = 0; i < 3; ++i) b[static_cast<size_t>(at + i)] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
  }
  void Name(int64_t at, const std::string& name) {
    for (int i = 0; i < 16; ++i) b[static_cast<size_t>(at + i)] = i < static_cast<int>(name.size()) ? name[static_cast<size_t>(i)] : ' ';
  }
  void Entry(int64_t dir, int n, const std::string& name, uint8_t kind, int firstUnit = 0, int units = 0) {
    const int64_t e = dir + 32LL * n;
    std::fill(b.begin() + e, b.begin() + e + 32, 0);
    Name(e, name);
    b[static_cast<size_t>(e + 16)] = kind;
    Put16(e + 28, firstUnit);
    Put16(e + 30, units);
  }
  void Count(int kindIndex, int delta) { Put16(276 + 2 * kindIndex, Get16(276 + 2 * kindIndex) + delta); }
  int FreeUnits() const { return b[static_cast<size_t>(kFat + 2)] | b[static_cast<size_t>(kFat + 3)] << 8; }
  void SetFreeUnits(int n) { Put16(kFat + 2, n); }
  int FatEntry(int unit) const { return b[static_cast<size_t>(kFat + 2 * unit)] | b[static_cast<size_t>(kFat + 2 * unit + 1)] << 8; }
  void SetFat(int unit, int v) { Put16(kFat + 2 * unit, v); }
  // The first unit number that the blank disk leaves free.
  int FirstFreeUnit() const {
    for (int u = 2; u < 65536; ++u)
      if (FatEntry(u) == 0) return u;
    return -1;
  }
  // A sample of the given 16-bit frames at unit `unit` (chained contiguously), loop points in frames.
  void AddSample(int n, const std::string& name, const std::vector<int16_t>& frames, int unit, int loopStart,
                 int loopEnd, int mode = 0, int rateCode = 1, int root = 60) {
    const int units = static_cast<int>((frames.size() * 2 + kUnit - 1) / kUnit);
    Entry(kSmpDir, n, name, 'D', unit, units);
    const int64_t r = kSmpRec + 48LL * n;
    std::fill(b.begin() + r, b.begin() + r + 48, 0);
    Name(r, name);
    Put24(r + 17, 0);
    Put24(r + 21, loopStart);
    Put24(r + 25, loopEnd);
    Put24(r + 29, loopStart);
    Put24(r + 33, loopEnd);
    b[static_cast<size_t>(r + 36)] = static_cast<uint8_t>(mode);
    b[static_cast<size_t>(r + 44)] = static_cast<uint8_t>(rateCode);
    b[static_cast<size_t>(r + 47)] = static_cast<uint8_t>(rateCode);  // the rate as the patch's zones read it
    b[static_cast<size_t>(r + 45)] = static_cast<uint8_t>(root);
    const int64_t data = (5548 + 18LL * (unit - 2)) * 512;
    for (size_t i = 0; i < frames.size(); ++i) {
      b[static_cast<size_t>(data) + 2 * i] = static_cast<uint8_t>(frames[i] & 0xFF);
      b[static_cast<size_t>(data) + 2 * i + 1] = static_cast<uint8_t>((frames[i] >> 8) & 0xFF);
    }
    for (int u = 0; u < units; ++u) SetFat(unit + u, u + 1 == units ? 0xFFF8 : unit + u + 1);
    SetFreeUnits(FreeUnits() - units);
    Count(4, 1);
  }
  void AddPartial(int n, const std::string& name, std::vector<int> samples) {
    Entry(kParDir, n, name, 'C');
    const int64_t r = kParRec + 128LL * n;
    std::fill(b.begin() + r, b.begin() + r + 128, 0);
    Name(r, name);
    samples.resize(4, -1);
    for (int i = 0; i < 4; ++i) Put16(r + 16 + 16 * i, samples[static_cast<size_t>(i)]);
    Count(3, 1);
  }
  // keys: partial number per key (88, -1 none).
  void AddPatch(int n, const std::string& name, const std::vector<int>& keys) {
    Entry(kPatDir, n, name, 'B');
    const int64_t r = kPatRec + 512LL * n;
    std::fill(b.begin() + r, b.begin() + r + 512, 0);
    Name(r, name);
    for (int k = 0; k < 88; ++k) Put16(r + 256 + 2 * k, k < static_cast<int>(keys.size()) ? keys[static_cast<size_t>(k)] : -1);
    Count(2, 1);
  }
  // parts: patch number per part (32, -1 none), all parts on, on MIDI channel = part.
  void AddPerformance(int n, const std::string& name, const std::vector<int>& parts) {
    Entry(kPrfDir, n, name, 'A');
    const int64_t r = kPrfRec + 512LL * n;
    std::fill(b.begin() + r, b.begin() + r + 512, 0);
    Name(r, name);
    for (int k = 0; k < 32; ++k) {
      const int p = k < static_cast<int>(parts.size()) ? parts[static_cast<size_t>(k)] : -1;
      Put16(r + 256 + 2 * k, p);
      b[static_cast<size_t>(r + 64 + k)] = p >= 0 ? 0x80 : 0;
    }
    Count(1, 1);
  }
  // performances: performance number per slot (64, -1 none).
  void AddVolume(int n, const std::string& name, const std::vector<int>& performances) {
    Entry(kVolDir, n, name, '@');
    const int64_t r = kVolRec + 256LL * n;
    std::fill(b.begin() + r, b.begin() + r + 256, 0);
    Name(r, name);
    for (int k = 0; k < 64; ++k)
      Put16(r + 32 + 2 * k, k < static_cast<int>(performances.size()) ? performances[static_cast<size_t>(k)] : -1);
    Count(0, 1);
  }
  void Save(const fs::path& p) const {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  static Disk Load(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    Disk d;
    d.b.assign(std::istreambuf_iterator<char>(f), {});
    return d;
  }
};

// One object of a saved disk as an object image (what a .rol file holds): kind 61 a performance, 62 a patch,
// with the byte location of its record.
inline velunor::ByteBuffer ReadObjectImage(velunor::Prompter& prompter, const fs::path& disk, int32_t kind,
                                           int64_t record) {
  velunor::ByteBuffer image;
  std::vector<int32_t> table{-1};
  int64_t loc = record;
  velunor::PrompterAsker asker(prompter);
  EXPECT_EQ(velunor::roland::ReadRoland("{" + disk.string() + "}", image, "", loc, kind, table, nullptr,
                                        velunor::roland::RolandOptions::Current(), asker),
            velunor::roland::kRolandReadDone);
  return image;
}

// A blank S-700 hard disk image (20 MB format over a sparse file of kImageBlocks blocks).
inline Disk BlankDisk(velunor::Prompter& prompter, const fs::path& path) {
  velunor::SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  velunor::SaveOption("PromptDriveLabel", "0");
  { std::ofstream f(path, std::ios::binary | std::ios::trunc); }
  fs::resize_file(path, static_cast<uintmax_t>(kImageBlocks) * 512);
  std::string dev = "{" + path.string() + "}";
  int32_t size = 20;
  velunor::PrompterAsker asker(prompter);
  EXPECT_EQ(velunor::FormatDriveForFamily(asker, dev, 14, size, 60, 0), 1);  // 1: formatted
  velunor::SetTemplateFilePath({});
  Disk d = Disk::Load(path);
  d.b.resize(static_cast<size_t>(kImageBlocks) * 512);
  return d;
}

inline std::vector<int16_t> Ramp(int n, int step = 7) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>((i * step) % 30000 - 15000);
  return v;
}

// One patch whose two partials (keys 0..43 and 44..87) share one sample of 6000 frames.
inline void OnePatchTwoPartials(Disk& d, int unit) {
  d.AddSample(0, "ID0:SAMPLE A", Ramp(6000), unit, 1000, 5999);
  d.AddPartial(0, "ID0:PARTIAL 1", {0});
  d.AddPartial(1, "ID0:PARTIAL 2", {0});
  std::vector<int> keys(88, 0);
  for (int k = 44; k < 88; ++k) keys[static_cast<size_t>(k)] = 1;
  d.AddPatch(0, "ID0:PATCH ONE", keys);
  // Entry sizes of the objects that use the sample's two units.
  d.Put16(kParDir + 30, 2), d.Put16(kParDir + 32 + 30, 2), d.Put16(kPatDir + 30, 2);
}

// A blank disk at path holding that one patch, saved.
inline void SaveOnePatchDisk(velunor::Prompter& prompter, const fs::path& path) {
  Disk d = BlankDisk(prompter, path);
  OnePatchTwoPartials(d, d.FirstFreeUnit());
  d.Save(path);
}

}  // namespace s700test
