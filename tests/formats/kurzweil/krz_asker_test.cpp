// The .mac listing tells the asker it is handed, not the prompter.
#include <gtest/gtest.h>

#include <string>

#include "formats/kurzweil/krz_bulk.h"
#include "foundation/prompts.h"
#include "roland/recording_asker.h"

using namespace velunor;
using namespace velunor::kurzweil;

TEST(KurzweilAsker, AListingWithoutReferencesSaysDoneToItsAsker) {
  rolandtest::RecordingAsker asker;
  std::string listing = "old";
  EXPECT_EQ(DumpKurzweilDisk(asker, "", ByteBuffer(16), listing), 1);
  EXPECT_EQ(listing, "");
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].text, "DONE");
  EXPECT_EQ(asker.asked[0].flags, kOKOnly);
}
