// unity-dump: the walk of a Unity bank as JSON: each program's offset, name, body and parts, the sample
// entries and the sample-data records.
#include <iostream>
#include <sstream>

#include "formats/soft/unitychunks.h"
#include "foundation/error.h"
#include "probe.h"
#include "samples/fileio.h"

using namespace velunor;
using namespace velunor::soft;

namespace {

// The comma comes before the key, so this can only follow an earlier member of an object that is
// still open. The values 3 and 7 under "routes" print as ,"routes":[3,7], and an empty list prints
// as [].
void List(std::ostringstream& o, const char* key, const std::vector<int64_t>& v) {
  o << ",\"" << key << "\":[";
  for (size_t i = 0; i < v.size(); ++i) o << (i ? "," : "") << v[i];
  o << "]";
}

int Dump(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: unity-dump FILE");
  const std::string path = probe::PcPath(args[0]);
  try {
    int64_t first = 0;
    int32_t type = 0;
    const int32_t count = ReadUnityHeader(path, first, type);
    const UnityFileLists lists = WalkUnityFileLists(path);
    // The JSON is gathered here and printed only once the whole walk has succeeded, so an Error
    // thrown halfway leaves no partial object on standard output.
    std::ostringstream o;
    o << "{\"type\":" << type << ",\"programCount\":" << count << ",\"firstProgram\":" << first << ",\"programs\":[";
    int64_t at = first;
    for (int32_t n = 0; n < count; ++n) {
      std::string name;
      ReadUnityProgramNameAt(path, at, name);
      // Programs are walked as a chain: the end of program n is the start of program n + 1. They
      // must be taken in order, and the last value of at is never read as a program.
      const int64_t next = GetUnityProgramOffset(path, n, at);
      o << (n ? "," : "") << "{\"offset\":" << at << ",\"name\":" << probe::JsonString(name) << ",\"length\":" << next - at;
      if (type == kUnityDS1) {
        const ByteBuffer program = sfio::LoadRange(path, at, next - at);
        // The body is printed relative to the program's start, with one taken off first: for at =
        // 1000 and a returned 1041 the output is 40.
        o << ",\"body\":" << GetUnityProgramBodyOffsetAt(path, at) - 1 - at << ",\"sections\":[";
        for (int32_t s = 0; s < 4; ++s) o << (s ? "," : "") << FindUnityProgramPart(program, s, type);
        std::vector<int64_t> routes, mods;
        const int64_t routeCount = FindUnityProgramPart(program, kUnityRouteCount, type);
        const int64_t modCount = FindUnityProgramPart(program, kUnityModCount, type);
        // The count comes from the bank, so the loop is also held to the span of part numbers
        // between kUnityRoute and kUnityModulator. One step further would ask for a modulator and
        // list it as a route.
        for (int64_t k = 0; k < routeCount && k < kUnityModulator - kUnityRoute; ++k)
          routes.push_back(FindUnityProgramPart(program, kUnityRoute + static_cast<int32_t>(k), type));
        for (int64_t k = 0; k < modCount && k < kUnityEffect - kUnityModulator; ++k)
          mods.push_back(FindUnityProgramPart(program, kUnityModulator + static_cast<int32_t>(k), type));
        o << "]";
        List(o, "routes", routes);
        List(o, "modulators", mods);
      }
      o << "}";
      at = next;
    }
    o << "],\"end\":" << lists.end;
    List(o, "entries", lists.entries);
    List(o, "records", lists.records);
    o << "}\n";
    std::cout << o.str();
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": damaged Unity bank (" + e.description() + ")");
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("unity-dump", "FILE -- a Unity bank's programs, their parts, sample entries and records as JSON",
                      Dump);
