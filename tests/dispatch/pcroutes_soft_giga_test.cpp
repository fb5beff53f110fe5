// EXS24 instruments dropped on a folder whose target is .gig, with the direct conversions chosen
// (GigaAdvancedConversion 0), come out as .gig files beside their samples' destination.
#include <gtest/gtest.h>

#include <filesystem>

#include "dispatch/pcroutes.h"
#include "foundation/filetype_codes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;

namespace {

TEST(PcRoutes, AnEXSInstrumentOnAGigaFolderIsConvertedDirectly) {
  testsupport::ScopedHome home;
  testsupport::TempDir src, dest;
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  SaveOption("GigaAdvancedConversion", "0");
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_exs.py").string(), "kit",
                              (src / "kit.exs").string(), src.path().string(), "--vel", "0", "127"}).exitCode,
            0);
  ScriptedPrompter script;  // nothing to ask: the samples are where the instrument says
  PrompterAsker asker(script);
  std::vector<std::string> files, catalogue;
  std::unique_ptr<OutputObject> out;
  std::string bank;
  bool single = false;
  int32_t target = ft::kGig;
  EXPECT_EQ(TranslatePCFile(asker, files, (src / "kit.exs").string(), dest.path().string() + "/", target, "", 0, 0,
                            catalogue, GetFolder((src / "kit.exs").string()), out, bank, false, single),
            2);
  EXPECT_TRUE(fs::exists(dest / "kit.gig"));
  SetTemplateFilePath({});
}

}  // namespace
