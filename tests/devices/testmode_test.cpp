/*
 * Writes a test image through WriteTestModeFile and checks the place, size and decoded content of
 * the capture file, and the progress shown in the status window.
 */
#include <gtest/gtest.h>

#include "devices/testmode.h"
#include "foundation/capture.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;

TEST(TestModeFile, CaptureGoesToTheDataFolderUnderTheFamilyName) {
  testsupport::ScopedHome home;
  SilentStatusSink sink;
  BatchPrompter prompter;
  prompter.SetStatusSink(&sink);  // the capture's progress goes to the asker's window
  PrompterAsker asker(prompter);
  ByteBuffer image(20000);
  // The odd factor 13 runs through all 256 byte values twice in 512 bytes, so the fill byte also
  // occurs outside the long run of it that follows.
  for (int i = 0; i < 512; ++i) image[i] = static_cast<uint8_t>(i * 13);
  for (size_t i = 512; i < image.size(); ++i) image[static_cast<int64_t>(i)] = kCaptureFillByte;
  WriteTestModeFile(asker, image, "Akai");
  const auto path = home.path() / "Akai.TestMode";
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_LT(std::filesystem::file_size(path), 600u);
  EXPECT_EQ(DecodeCapture(ByteBuffer(testsupport::ReadBytes(path))), image);
  EXPECT_NE(sink.texts.at(0).find("Writing TestMode file "), std::string::npos);
  EXPECT_EQ(sink.percent, "100%");
  EXPECT_FALSE(sink.visible) << "the status window is closed again";
}
