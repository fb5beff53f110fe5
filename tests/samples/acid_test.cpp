// An ACID after-step on a file written under a temporary name (as every sample file is) still adds the
// chunk: the kind comes from the header, not from the name.
#include <gtest/gtest.h>

#include "foundation/filefacts.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/question.h"
#include "samples/sampleinfo.h"
#include "samples/writer.h"
#include "support/test_support.h"

using namespace velunor;

TEST(AcidTarget, ChunkAddedUnderATemporaryName) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  SampleInfo r;
  r.Name = "loop";
  r.SampleRate = 44100;
  r.Channels = 1;
  r.Bits = 16;
  r.DataSize = 200;
  r.SE = 100;
  ByteBuffer header, chunk;
  WriteSampleHeader(header, chunk, 0, r, ft::kWav, 0);
  ByteBuffer data(200);
  const std::string path = (dir / ".loop.wav.Ab12Cd").string();
  int file = GetFreeFileNumber();
  OpenFileNumber(file, path, FileMode::ReadWrite);
  int32_t after = ft::kAcidProject;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_NO_THROW(WriteSampleData(asker, path, file, r, header, data, chunk, ft::kWav, after, 0));
  CloseFileNumber(file);
  const auto bytes = testsupport::ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("acid"), std::string::npos);
  EXPECT_EQ(text.substr(0, 4), "RIFF");
}
