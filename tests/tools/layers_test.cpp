// The include layer check (tools/check/layers.py): the tree itself has no upward include, no two folders that
// include each other and no include from one format folder into another; and the check finds each of those
// in a small tree made for the case, where it must.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

testsupport::RunResult RunCheck(const fs::path& root) {
  const fs::path script = fs::path(VELUNOR_SOURCE_DIR) / "tools/check/layers.py";
  return testsupport::Run({"python3", script.string(), "--root", root.string()});
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(Layers, TheTreeKeepsItsLayers) {
  const auto r = RunCheck(VELUNOR_SOURCE_DIR);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("upward 0, two-way 0, formats->formats 0"), std::string::npos) << r.out;
}

// A tree of three fixed layers around the format peers; each case adds include lines (file, included header)
// and names the fault the check must print, or none.
struct LayerCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> includes;
  const char* fault;  // nullptr: the tree is clean
};

TEST(Layers, FindsEachKindOfFaultAndOnlyThose) {
  const std::vector<LayerCase> cases = {
      {"downward includes, a sub-folder and an outside header are fine",
       {{"formats/akai/a.cpp", "foundation/f.h"}, {"zones/z.cpp", "formats/akai/a.h"},
        {"zones/z.cpp", "formats/emu/e.h"}, {"converters/c.cpp", "zones/z.h"},
        {"converters/c.cpp", "roland/svd/s.h"}, {"formats/emu/e.cpp", "zlib.h"}},
       nullptr},
      {"a format folder including a layer above it",
       {{"formats/akai/a.cpp", "zones/z.h"}},
       "upward: app/formats/akai/a.cpp:1: formats/akai -> zones"},
      {"a lower fixed layer including a higher one",
       {{"foundation/f.cpp", "roland/svd/s.h"}},
       "upward: app/foundation/f.cpp:1: foundation -> roland"},
      {"a generated header of a higher layer, which has no file in app/",
       {{"foundation/f.cpp", "formats/akai/a_fields.h"}},
       "upward: app/foundation/f.cpp:1: foundation -> formats/akai"},
      {"two format folders, one way only",
       {{"formats/emu/e.cpp", "formats/akai/a.h"}},
       "formats->formats: app/formats/emu/e.cpp:1: formats/emu -> formats/akai"},
      {"two format folders both ways",
       {{"formats/emu/e.cpp", "formats/akai/a.h"}, {"formats/akai/a.cpp", "formats/emu/e.h"}},
       "two-way: formats/akai <-> formats/emu"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const fs::path app = dir.path() / "app";
    WriteFile(app / "CMakeLists.txt",
              "# layer order\nset(_folders foundation roland\n    formats/*\n    zones converters)\n");
    for (const char* f : {"foundation/f", "roland/svd/s", "formats/akai/a", "formats/emu/e", "zones/z",
                          "converters/c"}) {
      WriteFile(app / (std::string(f) + ".h"), "#pragma once\n");
      WriteFile(app / (std::string(f) + ".cpp"), "");
    }
    for (const auto& [file, header] : c.includes) {
      std::ifstream in(app / file);
      const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      WriteFile(app / file, old + "#include \"" + header + "\"\n");
    }
    const auto r = RunCheck(dir.path());
    if (c.fault) {
      EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.out << r.err;
      EXPECT_NE(r.out.find(c.fault), std::string::npos) << c.what << "\n" << r.out;
    } else {
      EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.out << r.err;
      EXPECT_NE(r.out.find("folders 6,"), std::string::npos) << c.what << "\n" << r.out;
    }
  }
}

TEST(Layers, ATreeWithoutALayerListIsAnError) {
  testsupport::TempDir dir;
  WriteFile(dir.path() / "app/CMakeLists.txt", "add_subdirectory(foundation)\n");
  const auto r = RunCheck(dir.path());
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("no set(_folders"), std::string::npos) << r.err;
}

// The call list the program's services expand: one line per library folder that has a register.cpp, each
// once, none for a folder without one.
TEST(Registrations, EveryFolderWithARegisterFileIsCalledOnce) {
  const fs::path app = fs::path(VELUNOR_SOURCE_DIR) / "app";
  std::set<std::string> expected;
  for (const auto& e : fs::recursive_directory_iterator(app)) {
    if (e.path().filename() != "register.cpp") continue;
    const fs::path folder = e.path().parent_path();
    if (fs::exists(folder / "CMakeLists.txt")) expected.insert(folder.filename().string());
  }
  const fs::path inc = fs::path(VELUNOR_BIN_DIR).parent_path() / "generated" / "registrations.inc";
  ASSERT_TRUE(fs::exists(inc)) << inc;
  std::istringstream in(testsupport::ReadText(inc));
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VELUNOR_REGISTER(", 0) != 0) continue;
    ASSERT_EQ(line.back(), ')') << line;
    listed.push_back(line.substr(17, line.size() - 18));
  }
  std::vector<std::string> sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a folder is listed twice";
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
}

}  // namespace
