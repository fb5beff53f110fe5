// A SoundFont dropped on a .gig destination with the direct Giga conversion chosen (GigaAdvancedConversion
// 0) goes to the SoundFont converter, which writes beside the SoundFont.
#include <gtest/gtest.h>

#include <filesystem>

#include "dispatch/pcroutes.h"
#include "foundation/filetypes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;

namespace {

TEST(PcRoutes, SoundFontToDirectGiga) {
  testsupport::ScopedHome home;
  testsupport::TempDir src, dest;
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  // Clears the template path from a destructor because a failing ASSERT returns from the test at
  // once, and a plain call at the end would be skipped, leaving the path set for later tests.
  struct Reset {
    ~Reset() { SetTemplateFilePath({}); }
  } reset;
  // Has to be saved before the translation runs; by default a .gig target goes through the
  // instrument drivers instead.
  SaveOption("GigaAdvancedConversion", "0");
  const fs::path desc = src / "desc.json", sf2 = src / "bank.sf2";
  // The smallest complete chain: preset zone to instrument 0, its zone to sample 0, 200 frames
  // long.
  testsupport::WriteText(desc, R"({"name": "Bank", "samples": [{"name": "Tone", "frames": 200, "seed": 2}],
      "instruments": [{"name": "Inst", "zones": [{"gens": [], "sample": 0}]}],
      "presets": [{"name": "Pre", "zones": [{"gens": [], "instrument": 0}]}]})");
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(), desc.string(),
                              sf2.string()}).exitCode,
            0);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::vector<std::string> files, catalogue;
  std::unique_ptr<OutputObject> out;
  std::string bank;
  bool single = false;
  int32_t target = ft::kGig;
  EXPECT_EQ(TranslatePCFile(asker, files, sf2.string(), dest.path().string() + "/", target, "", 0, 0, catalogue,
                            GetFolder(sf2.string()), out, bank, false, single),
            2);
  // Looks in src, not in the dest folder passed above; the name follows bank.sf2.
  EXPECT_TRUE(fs::is_regular_file(src / "bank.gig"));
}

}  // namespace
