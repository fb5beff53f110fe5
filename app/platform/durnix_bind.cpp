/*
 * Resolves C routines from a shared library at run time and wraps them in typed C++ functions. A
 * wrapper goes through DURNIX_CALL, which asks Bound for the routine's address; Bound gets the
 * library from Handle, which loads it on first need. One process-wide Binding keeps the handle,
 * the chosen file and a generation number that makes cached addresses stale after
 * SetDurnixLibrary. Span sizes pass through Count, because the library takes 32-bit lengths while
 * spans carry size_t.
 */
#include "platform/durnix_bind.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>

#include "durnix/durnix.h"
#include "foundation/error.h"
#include "platform/platform_options.h"

namespace velunor::durnix {

namespace {

constexpr const char* kSource = "durnix";

struct Binding {
  void* handle = nullptr;
  std::filesystem::path override;
  // Starts at 1 while the call sites start at 0, so no call site counts as resolved before its
  // first call.
  unsigned generation = 1;
  std::string lastError;
};
Binding& State() {
  static Binding b;
  return b;
}

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty path tells Handle to skip the folder beside the executable and go straight to the
  // loader's search.
  return ec ? std::filesystem::path{} : exe.parent_path();
}

// Returns the cached handle or tries to load the library. A failure is not cached, so the next
// call tries again from the start.
void* Handle() {
  Binding& b = State();
  if (b.handle != nullptr) return b.handle;
  std::string errors;
  auto attempt = [&](const std::string& name) {
    // RTLD_NOW makes a library with unresolved symbols fail here, where it becomes an Error, and
    // not later in the middle of a call. RTLD_LOCAL keeps its symbols out of the lookup of
    // libraries loaded afterwards.
    void* h = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      // dlerror hands out its message once and clears it, so the text is collected right after
      // each failed attempt; two failures are joined with "; ".
      const char* e = ::dlerror();
      errors += std::string(errors.empty() ? "" : "; ") + (e ? e : name);
    }
    return h;
  };
  // With an override only that file is tried. There is no fallback to the normal search, so a
  // wrong override shows up as a load error.
  if (!b.override.empty()) {
    b.handle = attempt(b.override.string());
  } else {
    const auto folder = ExecutableFolder();
    // The existence check keeps a file that is simply absent here from adding its own message to
    // the error text. A path with a slash is opened directly, while the bare name below makes the
    // loader search its library path.
    if (!folder.empty() && std::filesystem::exists(folder / kDurnixLibraryName))
      b.handle = attempt((folder / kDurnixLibraryName).string());
    if (b.handle == nullptr) b.handle = attempt(kDurnixLibraryName);
  }
  if (b.handle == nullptr) {
    b.lastError = errors;
    throw Error(kErrDurnixLoad, "The helper library " + std::string(kDurnixLibraryName) +
                                    " could not be loaded: " + errors, kSource);
  }
  return b.handle;
}

// One resolved routine, re-resolved when the library was switched.
template <typename Fn>
Fn Bound(const char* name, void*& slot, unsigned& generation) {
  Binding& b = State();
  // The slot is refreshed when it was never filled or when the library was switched since. For
  // example, a slot filled at generation 1 is looked up again once SetDurnixLibrary has raised the
  // number to 2.
  if (slot == nullptr || generation != b.generation) {
    void* h = Handle();
    ::dlerror();
    void* p = ::dlsym(h, name);
    if (p == nullptr)
      throw Error(kErrDurnixEntryPoint, std::string("The helper library has no routine ") + name, kSource);
    // Slot and generation are stored only after a successful lookup, so a missing routine is
    // looked up again, and reported again, on the next call.
    slot = p;
    generation = b.generation;
  }
  return reinterpret_cast<Fn>(slot);
}

// Each expansion is its own lambda with its own static slot, so the lookup cost is paid once per
// call site and library switch. decltype takes the signature from durnix.h without evaluating the
// name, so no link-time reference to the routine arises. The macro argument must therefore match
// both the declaration and the exported symbol.
#define DURNIX_CALL(name)                                        \
  ([]() {                                                        \
    static void* slot = nullptr;                                 \
    static unsigned generation = 0;                              \
    return Bound<decltype(&::name)>(#name, slot, generation);    \
  }())

// Turns a span's element count, not its byte count, into the library's length type. A span of 1000
// int16_t samples gives 1000, although it covers 2000 bytes; 2147483647 is the largest count that
// passes.
int32_t Count(size_t n, const char* what) {
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    ThrowRange(std::string(what) + ": buffer larger than the helper library accepts", kSource);
  return static_cast<int32_t>(n);
}

// Names checked by DurnixAvailable. They are plain strings that the compiler cannot compare with
// the wrappers, so a routine added below must be added here too.
constexpr const char* kAllRoutines[] = {
    "SwapArray", "SwapArray24", "Reverse", "Normalize", "Interleave", "UnInterleave", "BitwiseDouble",
    "CheckGlobal", "Preemph", "PreemphStereo", "Deemph", "DeemphStereo", "Deemph2", "ResampleWave", "RBinDLL",
    "WBinDLL", "GetDiskDeviceInfoinDLL", "DecompressGigaWave", "DecompressGigaWaveMB", "GetWaveFrameSample",
    "GetKontaktXML", "PutKontaktXML", "ExtractRecycle", "GetRecycleInfo"};

}  // namespace

// Loads the library as a side effect and leaves it loaded, so later calls reuse the handle.
bool DurnixAvailable() {
  try {
    void* h = Handle();
    for (const char* name : kAllRoutines)
      if (::dlsym(h, name) == nullptr) return false;
    return true;
  } catch (const Error&) {
    return false;
  }
}

// Nothing is loaded here; a bad path is reported by the next wrapper call.
void SetDurnixLibrary(const std::filesystem::path& file) {
  Binding& b = State();
  if (b.handle != nullptr) ::dlclose(b.handle);
  b.handle = nullptr;
  b.override = file;
  // Addresses cached at the call sites point into the library just closed. Raising the generation
  // forces Bound to look them up again before they are used.
  ++b.generation;
}

void SwapArray(std::span<uint8_t> bytes) { DURNIX_CALL(SwapArray)(bytes.data(), Count(bytes.size(), "SwapArray")); }
void SwapArray24(std::span<uint8_t> bytes) {
  DURNIX_CALL(SwapArray24)(bytes.data(), Count(bytes.size(), "SwapArray24"));
}
void Reverse(std::span<uint8_t> bytes) { DURNIX_CALL(Reverse)(bytes.data(), Count(bytes.size(), "Reverse")); }
int32_t Normalize(std::span<int16_t> samples, int32_t passes) {
  return DURNIX_CALL(Normalize)(samples.data(), Count(samples.size(), "Normalize"), passes);
}

int32_t Interleave(std::span<uint8_t> out, std::span<const uint8_t> left, std::span<const uint8_t> right,
                   int32_t mode) {
  const int32_t n = Count(left.size(), "Interleave");
  // Count has already limited left.size() to 31 bits, so doubling it cannot overflow. With 100
  // bytes per channel, out needs at least 200.
  if (right.size() != left.size() || out.size() < 2 * left.size())
    ThrowRange("Interleave: the stereo buffer must hold both channels", kSource);
  return DURNIX_CALL(Interleave)(out.data(), left.data(), right.data(), n, mode);
}

int32_t UnInterleave(std::span<const uint8_t> in, std::span<uint8_t> left, std::span<uint8_t> right,
                     int32_t mode) {
  const int32_t n = Count(left.size(), "UnInterleave");
  // The channel size comes from left, so a longer input is accepted and only its first 2 x
  // left.size() bytes are asked for.
  if (right.size() != left.size() || in.size() < 2 * left.size())
    ThrowRange("UnInterleave: the stereo buffer must hold both channels", kSource);
  return DURNIX_CALL(UnInterleave)(in.data(), left.data(), right.data(), n, mode);
}

double BitwiseDouble(double a, double b) { return DURNIX_CALL(BitwiseDouble)(a, b); }
int32_t CheckGlobal() { return DURNIX_CALL(CheckGlobal)(); }

int32_t Preemph(std::span<int16_t> s) { return DURNIX_CALL(Preemph)(s.data(), Count(s.size(), "Preemph")); }
int32_t PreemphStereo(std::span<int16_t> s) {
  return DURNIX_CALL(PreemphStereo)(s.data(), Count(s.size(), "PreemphStereo"));
}
int32_t Deemph(std::span<int16_t> s) { return DURNIX_CALL(Deemph)(s.data(), Count(s.size(), "Deemph")); }
int32_t DeemphStereo(std::span<int16_t> s) {
  return DURNIX_CALL(DeemphStereo)(s.data(), Count(s.size(), "DeemphStereo"));
}
int32_t Deemph2(std::span<int16_t> s) { return DURNIX_CALL(Deemph2)(s.data(), Count(s.size(), "Deemph2")); }

int32_t ResampleWave(std::span<const uint8_t> input, std::span<uint8_t> output, int32_t rateIn, int32_t rateOut,
                     float cutoff) {
  return DURNIX_CALL(ResampleWave)(input.data(), output.data(), rateIn, rateOut, cutoff,
                                   Count(input.size(), "ResampleWave"), Count(output.size(), "ResampleWave"));
}

int32_t ResampleWaveCount(size_t inputBytes, int32_t rateIn, int32_t rateOut, float cutoff) {
  // Only the count is asked for: the input is not read.
  static const uint8_t none = 0;
  // A null output with capacity 0 requests the count alone, while the one-byte placeholder keeps
  // the input pointer non-null.
  return DURNIX_CALL(ResampleWave)(&none, nullptr, rateIn, rateOut, cutoff, Count(inputBytes, "ResampleWave"), 0);
}

int32_t RBinDLL(int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count, std::span<uint8_t> buffer) {
  return DURNIX_CALL(RBinDLL)(hostAdapter, targetId, block, count, buffer.data(), Count(buffer.size(), "RBinDLL"));
}

int32_t WBinDLL(int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count,
                std::span<const uint8_t> buffer) {
  return DURNIX_CALL(WBinDLL)(hostAdapter, targetId, block, count, buffer.data(), Count(buffer.size(), "WBinDLL"));
}

int32_t GetDiskDeviceInfoinDLL(std::span<uint8_t> buffer, int32_t hostAdapter, int32_t targetId) {
  return DURNIX_CALL(GetDiskDeviceInfoinDLL)(buffer.data(), Count(buffer.size(), "GetDiskDeviceInfoinDLL"),
                                             hostAdapter, targetId);
}

int32_t DecompressGigaWaveMB(std::span<const uint8_t> block, std::span<int16_t> out, int32_t channels) {
  // Both capacities are element counts: bytes for block, 16-bit samples for out.
  return DURNIX_CALL(DecompressGigaWaveMB)(block.data(), Count(block.size(), "DecompressGigaWaveMB"), out.data(),
                                           Count(out.size(), "DecompressGigaWaveMB"), channels);
}

int32_t DecompressGigaWave(std::span<const uint8_t> block, std::span<int16_t> out, int32_t channels) {
  return DURNIX_CALL(DecompressGigaWave)(block.data(), Count(block.size(), "DecompressGigaWave"), out.data(),
                                         Count(out.size(), "DecompressGigaWave"), channels);
}

int16_t GetWaveFrameSample(int32_t code) { return DURNIX_CALL(GetWaveFrameSample)(code); }

int32_t GetKontaktXML(const std::filesystem::path& file, std::span<uint8_t> out) {
  // The result comes back through this variable, and the routine's own return value is dropped.
  // Starting at 0 gives the failure value when the library leaves it untouched.
  int32_t length = 0;
  DURNIX_CALL(GetKontaktXML)(file.c_str(), out.data(), Count(out.size(), "GetKontaktXML"), &length);
  return length;
}

int16_t PutKontaktXML(const std::filesystem::path& file, std::span<const uint8_t> xml, int32_t headerLength,
                      int32_t kind) {
  return DURNIX_CALL(PutKontaktXML)(file.c_str(), xml.data(), Count(xml.size(), "PutKontaktXML"), headerLength,
                                    kind);
}

int32_t ExtractRecycle(const std::filesystem::path& file, const std::string& prefix, int32_t slice) {
  // Resolved first, so that a missing library or routine throws before the environment is changed.
  auto fn = DURNIX_CALL(ExtractRecycle);
  const char* env = std::getenv("VELUNOR_REX_LIBRARY");
  if (env == nullptr || *env == 0) {
    const std::string configured = CurrentOptions<PlatformOptions>().recycleLibrary;
    // The overwrite flag must be 1, because the variable may exist with an empty value. Once set
    // it stays for the process, so later calls find it filled and no longer consult the setting.
    if (!configured.empty()) ::setenv("VELUNOR_REX_LIBRARY", configured.c_str(), 1);
  }
  return fn(file.c_str(), prefix.c_str(), slice, 0);
}

int32_t GetRecycleInfo() { return DURNIX_CALL(GetRecycleInfo)(); }

}  // namespace velunor::durnix
