#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/filetypes.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "translate/bulk_routes.h"
#include "translate/output_writers.h"

using namespace velunor;

namespace {

// The routes over the program's output objects, without a sample search.
DriverServices ProgramWriters() {
  return {ProgramOutputWriters().AsOutputWriter(), {}};
}

}  // namespace

// Which targets each family's walk hands to its routes: the Reality and Reaktor map targets where the family
// has them, the targets an output object writes, and each family's own extras; with the advanced .gig
// conversion off, .gig still goes to the direct converters.
TEST(BulkRoutes, EachFamilyTakesItsTargets) {
  testsupport::ScopedHome home;
  const BulkRoutes routes = BuildBulkRoutes(ProgramWriters());
  struct Case {
    int32_t target;
    bool akai, emu, ensoniq, kurzweil;
  } cases[] = {
      {ft::kRealityPatch, true, false, true, false},
      {ft::kReaktorMap, true, false, true, false},
      {11, true, false, false, false},                       // ESi bank
      {1, true, false, false, false},                        // Ensoniq instrument
      {emu::kBulkEnsoniq, false, true, false, false},        // whole E-mu disks into Ensoniq
      {ft::kGig, true, true, true, true},
      {ft::kFantom, true, true, true, true},
      {ft::kAkaiS3000Image, true, true, true, true},
      {ft::kWav, false, false, false, true},                 // Kurzweil samples as sample files
      {ft::kExs24, false, false, false, false},              // no output object writes it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(routes.akai.handles(c.target), c.akai);
    EXPECT_EQ(routes.emu.handles(c.target), c.emu);
    EXPECT_EQ(routes.ensoniq.handles(c.target), c.ensoniq);
    EXPECT_EQ(routes.kurzweil.handles(c.target), c.kurzweil);
  }
  EXPECT_TRUE(routes.akai.translate && routes.emu.translate && routes.ensoniq.translate && routes.kurzweil.translate);
  EXPECT_FALSE(routes.ensoniq.ontoAkai);  // the dispatcher's

  // Without the .gig writer the direct converters still take .gig while the advanced conversion is off.
  const BulkRoutes without = BuildBulkRoutes({OutputWriters().AsOutputWriter(), {}});
  EXPECT_FALSE(without.emu.handles(ft::kGig));
  SaveOption("GigaAdvancedConversion", "0");
  EXPECT_TRUE(without.emu.handles(ft::kGig));
  EXPECT_TRUE(without.ensoniq.handles(ft::kGig));
  EXPECT_TRUE(without.kurzweil.handles(ft::kGig));
}

// A refused instrument target says why when no output object writes it; the E-mu and Ensoniq walks keep
// their own text for the rest.
TEST(BulkRoutes, RefusalTexts) {
  testsupport::ScopedHome home;
  const BulkRoutes routes = BuildBulkRoutes(ProgramWriters());
  EXPECT_FALSE(routes.emu.notSupported(ft::kExs24).empty());
  EXPECT_EQ(routes.emu.notSupported(ft::kExs24), routes.ensoniq.notSupported(ft::kExs24));
  EXPECT_EQ(routes.emu.notSupported(ft::kFantom), "");
  EXPECT_EQ(routes.akai.notSupported(ft::kExs24), routes.kurzweil.notSupported(ft::kExs24));
  EXPECT_FALSE(routes.akai.notSupported(ft::kExs24).empty());
}

// The Ensoniq routes leave the onto-Akai route to the dispatcher, which knows the Akai program target, and
// bring the rest.
TEST(BulkRoutes, TheOntoAkaiRouteIsTheDispatchersOwn) {
  const BulkRoutes routes = BuildBulkRoutes(ProgramWriters());
  EXPECT_FALSE(routes.ensoniq.ontoAkai);
  EXPECT_TRUE(routes.ensoniq.handles(ft::kRealityPatch));
  EXPECT_TRUE(routes.ensoniq.translate);
}
