/*
 * Cuts a ReCycle file into WAV files by driving a shared library loaded at run time.
 * ExtractRecycleSlices takes a counted reference to the library, reads the whole file into memory,
 * creates a handle on those bytes, sets the output rate, prints what the library reports, then
 * renders the chosen slices and passes them to WriteSliceWav. The loaded entry points live in the
 * process-wide gRex, which LoadRex fills and ReleaseRex empties. Local guard objects delete the
 * handle first, then the bytes go, then the library, so their order of declaration matters.
 */
#include "recycle/extract.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "recycle/rex_api.h"
#include "common/io.h"

namespace durnix {

namespace {

// The pointers are valid while loads is above 0; loads counts the users sharing one handle.
struct RexLibrary {
  void* handle = nullptr;
  int loads = 0;
  RexOpenFn open = nullptr;
  RexCloseFn close = nullptr;
  RexCreateFn create = nullptr;
  RexDeleteFn destroy = nullptr;
  RexGetInfoFn getInfo = nullptr;
  RexGetCreatorInfoFn getCreatorInfo = nullptr;
  RexGetSliceInfoFn getSliceInfo = nullptr;
  RexSetOutputSampleRateFn setOutputSampleRate = nullptr;
  RexRenderSliceFn renderSlice = nullptr;
};
RexLibrary gRex;

// Loads (or shares) the library. On failure `error` holds the reason.
bool LoadRex(std::string& error) {
  if (gRex.loads > 0) {
    ++gRex.loads;
    return true;
  }
  const char* env = std::getenv(kRexLibraryEnv);
  const char* name = (env != nullptr && *env != 0) ? env : kRexLibraryName;
  // RTLD_NOW makes unresolved functions fail here and not in a later call; RTLD_LOCAL keeps
  // general names such as Open and Close out of the symbol lookup of libraries loaded later.
  void* h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    const char* e = ::dlerror();
    error = std::string("Unable to load the REX shared library: ") + (e ? e : name);
    return false;
  }
  static const char* const kNames[] = {"Open", "Close", "REXCreate", "REXDelete", "REXGetInfo",
                                       "REXGetInfoFromBuffer", "REXGetCreatorInfo", "REXGetSliceInfo",
                                       "REXSetOutputSampleRate", "REXRenderSlice", "REXStartPreview",
                                       "REXStopPreview", "REXRenderPreviewBatch", "REXSetPreviewTempo"};
  void* found[std::size(kNames)];
  for (size_t i = 0; i < std::size(kNames); ++i) {
    found[i] = ::dlsym(h, kNames[i]);
    if (found[i] == nullptr) {
      error = std::string("The REX shared library lacks the entry point ") + kNames[i];
      ::dlclose(h);
      return false;
    }
  }
  // Filled locally and copied to gRex only after Open succeeds, so a failed load leaves gRex empty
  // with loads at 0.
  RexLibrary lib;
  lib.handle = h;
  lib.open = reinterpret_cast<RexOpenFn>(found[0]);
  lib.close = reinterpret_cast<RexCloseFn>(found[1]);
  lib.create = reinterpret_cast<RexCreateFn>(found[2]);
  lib.destroy = reinterpret_cast<RexDeleteFn>(found[3]);
  lib.getInfo = reinterpret_cast<RexGetInfoFn>(found[4]);
  // The indexes follow kNames. Entry 5, REXGetInfoFromBuffer, must exist but isn't kept, hence the
  // step from 4 to 6.
  lib.getCreatorInfo = reinterpret_cast<RexGetCreatorInfoFn>(found[6]);
  lib.getSliceInfo = reinterpret_cast<RexGetSliceInfoFn>(found[7]);
  lib.setOutputSampleRate = reinterpret_cast<RexSetOutputSampleRateFn>(found[8]);
  lib.renderSlice = reinterpret_cast<RexRenderSliceFn>(found[9]);
  if (lib.open() != kRexOk) {
    error = "The REX shared library could not be opened";
    ::dlclose(h);
    return false;
  }
  lib.loads = 1;
  gRex = lib;
  return true;
}

void ReleaseRex() {
  if (gRex.loads <= 0) return;
  // Only the last user shuts down: Close runs while its code is still mapped, and the reset lets a
  // later LoadRex start afresh.
  if (--gRex.loads == 0) {
    gRex.close();
    ::dlclose(gRex.handle);
    gRex = RexLibrary{};
  }
}

// loaded is set after LoadRex succeeds, so a failed load doesn't take away a count that belongs to
// another user.
struct RexUse {
  bool loaded = false;
  ~RexUse() { if (loaded) ReleaseRex(); }
};

void PrintRexError(const char* what, int32_t code) { std::printf("REX error %d in %s\n", code, what); }

int32_t Progress(int32_t percent, void* user) {
  std::printf("\tReading \"%s\" : %d%% finished...\n", static_cast<const char*>(user), percent);
  return 1;
}

void PutLE16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }

enum class WavResult { kWritten, kCannotOpen, kWriteFailed };

// Writes one slice file through a temporary file beside `name`.
WavResult WriteSliceWav(const std::string& name, const float* left, const float* right, int32_t frames,
                        int32_t channels) {
  std::string tmp = name + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return WavResult::kCannotOpen;
  {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  // Two bytes a sample: 22050 stereo frames give 88200 bytes, and a RIFF size of 36 more, 88236.
  // At the limit of 2^28 frames two channels need 2^30 bytes, which fits 32 bits.
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * static_cast<uint32_t>(channels) * 2u;
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  PutLE32(h + 4, 4 + 24 + 8 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLE32(h + 16, 16);
  PutLE16(h + 20, 1);
  PutLE16(h + 22, static_cast<uint16_t>(channels));
  PutLE32(h + 24, 44100);
  PutLE32(h + 28, static_cast<uint32_t>(channels) * 16u * 44100u / 8u);
  PutLE16(h + 32, static_cast<uint16_t>(channels * 16 / 8));
  PutLE16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutLE32(h + 40, dataBytes);
  bool ok = WriteAll(fd, h, sizeof h);
  std::vector<uint8_t> chunk;
  chunk.reserve(8192);
  for (int32_t i = 0; ok && i < frames; ++i) {
    uint8_t s[2];
    PutLE16(s, static_cast<uint16_t>(RexSampleToPcm(left[i])));
    chunk.insert(chunk.end(), s, s + 2);
    if (channels == 2) {
      PutLE16(s, static_cast<uint16_t>(RexSampleToPcm(right[i])));
      chunk.insert(chunk.end(), s, s + 2);
    }
    if (chunk.size() >= 8192) {
      ok = WriteAll(fd, chunk.data(), chunk.size());
      chunk.clear();
    }
  }
  if (ok && !chunk.empty()) ok = WriteAll(fd, chunk.data(), chunk.size());
  // Closing comes before the rename and its result counts, so a write error reported late keeps
  // the incomplete file from taking the final name.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), name.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    return WavResult::kWriteFailed;
  }
  return WavResult::kWritten;
}

// Frames x channels floats of one slice must stay within what a WAV data chunk can hold.
constexpr int64_t kMaxSliceFrames = int64_t{1} << 28;

}  // namespace

// The ends are handled first because converting a float outside the int16_t range is undefined.
// 0.5 becomes 16383.5 and is cut to 16383; -0.5 gives -16383.
int16_t RexSampleToPcm(float x) {
  if (x >= 1.0f) return 32767;
  if (x <= -1.0f) return -32768;
  return static_cast<int16_t>(x * 32767.0f);  // single precision, truncated toward zero
}

int32_t ExtractRecycleSlices(const char* path, const char* prefix, int32_t slice) {
  // Declared first, so it flushes last, after the other guards have run, whichever return is
  // taken.
  struct Flush { ~Flush() { std::fflush(stdout); } } flush;
  RexUse use;
  std::string error;
  if (!LoadRex(error)) {
    std::printf("%s\nExiting\n", error.c_str());
    return 0;
  }
  use.loaded = true;
  if (path == nullptr) path = "";
  if (prefix == nullptr) prefix = "";

  std::vector<char> bytes;
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path, "rb"), &std::fclose);
    if (!f) {
      std::printf("Unable to open file \"%s\", Exiting\n", path);
      return 0;
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0) {
      std::printf("Unable to seek end of file \"%s\", Exiting\n", path);
      return 0;
    }
    const long size = std::ftell(f.get());
    std::rewind(f.get());
    // REXCreate takes the size as int32_t, so a longer file is turned away before the cast.
    if (size < 0 || size > INT32_MAX) {
      std::printf("Out of memory, Exiting\n");
      return 0;
    }
    try {
      bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      std::printf("Out of memory, Exiting\n");
      return 0;
    }
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
      std::printf("Unable to read file \"%s\", Exiting\n", path);
      return 0;
    }
  }

  RexHandle handle = 0;
  int32_t rc = gRex.create(&handle, bytes.data(), static_cast<int32_t>(bytes.size()), &Progress,
                           const_cast<char*>(path));
  if (rc != kRexOk) {
    PrintRexError("REXCreate", rc);
    return 0;
  }
  // Made only after create succeeded, so a failed create is not followed by a delete.
  struct Delete { RexHandle* h; ~Delete() { gRex.destroy(h); } } del{&handle};

  RexInfo info{};
  // The rate must be set before slice lengths are read, since those count frames at the output
  // rate, and WriteSliceWav puts the same 44100 in its header.
  if ((rc = gRex.setOutputSampleRate(handle, 44100)) != kRexOk) {
    PrintRexError("REXSetOutputSampleRate", rc);
    return 0;
  }
  if ((rc = gRex.getInfo(handle, sizeof info, &info)) != kRexOk) {
    PrintRexError("REXGetInfo", rc);
    return 0;
  }
  std::printf("\nInformation about \"%s\":\n", path);
  std::printf("\tChannels:         %d\n", info.channels);
  std::printf("\tSample rate:      %d\n", info.sampleRate);
  std::printf("\tPPQ length:       %d\n", info.ppqLength);
  std::printf("\tSlice count:      %d\n", info.sliceCount);
  std::printf("\tTempo:            %.01f\n", info.tempo * 0.001);
  std::printf("\tOriginal Tempo:   %.01f\n", info.originalTempo * 0.001);
  std::printf("\tSign:             %d/%d\n", info.timeSignNom, info.timeSignDenom);
  std::printf("\t\n");
  if (info.channels != 1 && info.channels != 2) {
    std::printf("Unsupported channel count %d, Exiting\n", info.channels);
    return 0;
  }
  if (info.sliceCount < 0) {
    std::printf("Invalid slice count %d, Exiting\n", info.sliceCount);
    return 0;
  }

  RexCreatorInfo creator{};
  rc = gRex.getCreatorInfo(handle, sizeof creator, &creator);
  if (rc == kRexOk) {
    // Ends a text that fills its 256 bytes, so that printf stops inside the field.
    auto field = [](char* s) { s[255] = 0; return s; };
    std::printf("\tCreator name:     %s\n", field(creator.name));
    std::printf("\tCopyright:        %s\n", field(creator.copyright));
    std::printf("\tURL:              %s\n", field(creator.url));
    std::printf("\tE-mail:           %s\n", field(creator.email));
    std::printf("\tComments:         %s\n", field(creator.freeText));
    std::printf("\t\n\n");
  } else if (rc == kRexNoCreatorInfo) {
    std::printf("\t(No creator-supplied information available.)\n\n");
  } else {
    PrintRexError("REXGetCreatorInfo", rc);
  }

  // With 8 slices, -1 covers 0 to 7, and 3 gives first 3 and end 4. For 8 or -5 first equals end,
  // so the loop does nothing and the slice count is still returned.
  int32_t first = 0, end = info.sliceCount;
  if (slice != -1) {
    first = slice;
    end = (slice >= 0 && slice < info.sliceCount) ? slice + 1 : slice;  // an index outside: nothing to do
  }
  for (int32_t i = first; i < end; ++i) {
    RexSliceInfo si{};
    if ((rc = gRex.getSliceInfo(handle, i, sizeof si, &si)) != kRexOk) {
      PrintRexError("REXGetSliceInfo", rc);
      break;
    }
    // Rejects a negative length before it becomes a size_t, and keeps the byte counts in
    // WriteSliceWav within 32 bits.
    if (si.sampleLength < 0 || si.sampleLength > kMaxSliceFrames) {
      std::printf("Slice %d has an invalid length %d\n", i + 1, si.sampleLength);
      break;
    }
    std::vector<float> buffer;
    try {
      buffer.assign(static_cast<size_t>(si.sampleLength) * static_cast<size_t>(info.channels), 0.0f);
    } catch (const std::bad_alloc&) {
      std::printf("Malloc failed, Exiting\n");
      break;
    }
    // One allocation holds the channels one after the other: the right one starts sampleLength
    // floats in. WriteSliceWav interleaves them.
    float* buffers[2] = {buffer.data(), info.channels == 2 ? buffer.data() + si.sampleLength : nullptr};
    if ((rc = gRex.renderSlice(handle, i, si.sampleLength, buffers)) != kRexOk) {
      PrintRexError("REXRenderSlice", rc);
      break;
    }
    char number[32];
    std::snprintf(number, sizeof number, "Slice_%03d.wav", i + 1);
    const std::string name = std::string(prefix) + number;
    // A name that is too long or a file that can't be written costs this slice only; library
    // errors above end the loop.
    if (name.size() > 259) {
      std::printf("Unable to open file \"%s\"\n", name.c_str());
      continue;
    }
    switch (WriteSliceWav(name, buffers[0], buffers[1], si.sampleLength, info.channels)) {
      case WavResult::kWritten: break;
      case WavResult::kCannotOpen: std::printf("Unable to open file \"%s\"\n", name.c_str()); break;
      case WavResult::kWriteFailed: std::printf("Unable to write file \"%s\"\n", name.c_str()); break;
    }
  }
  // Counts the slices in the file, not those written.
  return info.sliceCount;
}

}  // namespace durnix
