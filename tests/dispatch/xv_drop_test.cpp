// A patch listed under one XV-5080 .svd dropped on another: the dispatcher copies it with its samples into the
// destination's free patch record (read back from the written file).
#include <gtest/gtest.h>

#include <filesystem>

#include "dispatch/distributor.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "roland/svd/svd_image.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;

// An XV-5080 folder as the output object writes it: one patch over the given number of samples.
fs::path XvFolder(const fs::path& root, const std::string& name, int samples) {
  std::string zones, list;
  for (int i = 0; i < samples; ++i) {
    list += std::string(i ? "," : "") + R"({"channels": 1, "rate": 44100, "frames": )" + std::to_string(2000 + 500 * i) +
            R"(, "amplitude": 0.5, "root": 60, "name": "S)" + std::to_string(i) + "\"}";
    zones += std::string(i ? "," : "") + R"({"sample": )" + std::to_string(i) + R"(, "loKey": )" +
             std::to_string(21 + 40 * i) + R"(, "hiKey": )" + std::to_string(60 + 48 * i) + "}";
  }
  const fs::path script = root / (name + ".json");
  testsupport::WriteText(script, R"({"target": 237, "samples": [)" + list + R"(], "objects": [{"name": ")" + name +
                                     R"(", "zones": [)" + zones + "]}]}");
  const auto r = testsupport::Probe({"cxv", script.string(), (root / name).string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return root / name / (name + ".svd");
}

TEST(XvDrop, PatchDroppedOnAnotherSvdIsCopiedWithItsSamples) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path src = XvFolder(dir.path(), "SRC", 2), dst = XvFolder(dir.path(), "DST", 1);
  SaveOption("RolandShowObjDestinationDialog", "0");  // the first free record, as the setting allows
  CDirectory source, dest;
  source.Path = src.string();
  source.FileType = ft::kXv5080;
  dest.Path = dst.string();
  dest.FileType = ft::kXv5080;
  dispatch::DispatchState& st = dispatch::State();
  st = {};
  st.DragFileType = 62;
  st.view.items.push_back({"SRC", 62, std::to_string(roland::XVPatchOffset(0)), true});
  std::string path = src.string() + "\\SRC", name = "SRC";
  bool single = true;
  ScriptedPrompter p;
  PrompterAsker asker(p);
  EXPECT_EQ(dispatch::TDistributor(asker, source, dest, path, name, single), dispatch::dr::kFinished);
  // Read back by the test folder's own .svd reader: the used patch stays, the copy takes the next record.
  const auto names = testsupport::Run(
      {"python3", (testsupport::FixturesDir() / "svd_reader.py").string(), dst.string(), "patch.0.name", "patch.1.name"});
  EXPECT_NE(names.out.find("patch.0.name=DST\n"), std::string::npos) << names.out << names.err;
  EXPECT_NE(names.out.find("patch.1.name=SRC\n"), std::string::npos) << names.out;
  EXPECT_TRUE(fs::exists(dst.parent_path() / "Sample" / "0003.wav"));
  st = {};
}

}  // namespace
