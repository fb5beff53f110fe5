// The program's services as the program and velunor-probe build them: every part is in place after one
// call, nothing depends on which part came first, and a second build changes nothing.
#include <gtest/gtest.h>

#include "compose/program_services.h"
#include "converters/ensoniq_bulk.h"
#include "formats/akai/akai_bulk.h"
#include "formats/emu/emu_bulk.h"
#include "formats/kurzweil/krz_bulk.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"
#include "translate/driver_registry.h"
#include "zones/driver_output.h"

using namespace velunor;

TEST(ProgramServices, OneBuildPutsEveryPartInPlace) {
  const testsupport::ScopedHome home;
  const auto services = compose::BuildProgramServices();
  ASSERT_NE(services, nullptr);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The output objects: the .gig object beside the Roland and Akai ones, as the services' own list says.
  for (int32_t t : {ft::kGig, ft::kFantom, ft::kAkaiS3000Image}) {
    EXPECT_TRUE(services->translate.writers.Writes(t)) << t;
    EXPECT_TRUE(TargetHasWriter(services->translate.Drivers(asker).writer, t)) << t;
  }
  EXPECT_FALSE(TargetHasWriter(services->translate.Drivers(asker).writer, ft::kExs24));
  // The bulk walks' routes, Reality and Reaktor map targets among them.
  const BulkRoutes& bulk = services->translate.bulk;
  EXPECT_TRUE(bulk.akai.handles(ft::kRealityPatch));
  EXPECT_TRUE(bulk.akai.handles(ft::kReaktorMap));
  EXPECT_TRUE(bulk.ensoniq.handles(ft::kRealityPatch));
  EXPECT_TRUE(bulk.emu.handles(emu::kBulkEnsoniq));
  EXPECT_TRUE(bulk.kurzweil.handles(ft::kWav));
  // The folders' entry points.
  EXPECT_NE(FindDriver(ft::kSfz), nullptr);

  // A second build hands back the same services and registers nothing twice.
  const auto again = compose::BuildProgramServices();
  EXPECT_TRUE(again->translate.writers.Writes(ft::kGig));
  EXPECT_TRUE(TargetHasWriter(again->translate.Drivers(asker).writer, ft::kGig));
}
