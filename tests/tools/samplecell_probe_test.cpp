// The probe's doors to Macintosh disks and SampleCell files, end to end on a volume made with hfsutils:
// mac-index (TSV), mac-find with scripted answers (JSON), samplecell-read off the disk and samplecell-write
// into .ins and .aif files that soxi reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

using testsupport::Probe;
namespace fs = std::filesystem;

TEST(SampleCellProbe, IndexFindReadAndWriteAnInstrumentOffADisk) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // Takes argv by value because it may prepend to it. Names starting with 'h' are the hfsutils
  // commands, which keep their current-volume state under HOME, so they get the temporary folder
  // as theirs. A failed ASSERT leaves only the lambda.
  const auto run = [&](std::vector<std::string> argv) {
    if (argv[0][0] == 'h') argv.insert(argv.begin(), {"env", "HOME=" + dir.path().string()});
    const auto r = testsupport::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << argv.back() << ": " << r.err;
  };
  const std::string img = (dir / "mac.img").string(), tone = (dir / "tone.aiff").string();
  const std::string piano = (dir / "Piano").string();
  // 2 << 20 is 2 MiB of zeros for hformat to lay the volume out in. The commands after it name no
  // image, as they act on the volume it leaves current.
  testsupport::WriteBytes(img, std::vector<uint8_t>(2 << 20, 0));
  run({"hformat", "-l", "Cells", img});
  run({"hmkdir", "Sub"});
  run({"sox", "-n", "-r", "11025", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "330"});
  // The instrument refers to two samples but only Tone is copied to the disk, so Gone has to be
  // settled by the answers file.
  run({"python3", (testsupport::FixturesDir() / "make_samplecell.py").string(), "instrument", piano, "--samples",
       "Tone,Gone"});
  // A raw copy carries no Macintosh file type, so hattrib sets it afterwards; the index row looked
  // up below begins with that type.
  run({"hcopy", "-r", tone, ":Sub:Tone"});
  run({"hattrib", "-t", "AIFF", ":Sub:Tone"});
  run({"hcopy", "-r", piano, ":Piano"});
  run({"hattrib", "-t", "SCin", ":Piano"});
  run({"humount"});

  const auto index = Probe({"mac-index", img});
  ASSERT_EQ(index.exitCode, 0) << index.err;
  const auto rows = testsupport::TsvRows(index.out);
  std::string pianoBlock;
  // The 2 in the key is the HFS root folder's ID, since Piano lies at the top level; mac-find gets
  // the same number through --id.
  for (const auto& r : rows)
    if (r.size() == 2 && r[0] == "SCin|\\|2|Piano") pianoBlock = r[1];
  ASSERT_FALSE(pianoBlock.empty()) << index.out;
  EXPECT_EQ(Probe({"mac-index", img}).out, index.out);

  const std::string answers = (dir / "answers.txt").string();
  testsupport::WriteText(answers, "vexa\tObject \"Gone\"\t7\n");
  const auto find = Probe({"mac-find", img, "SCin", "", "Piano", "--id", "2"});
  ASSERT_EQ(find.exitCode, 0) << find.err;
  const size_t at = find.out.find("\"dataBlock\":");
  ASSERT_NE(at, std::string::npos) << find.out;
  // The key with its quotes and colon is 12 characters, so the value runs from at + 12 to the next
  // comma. With at = 0 and a value of 57, the comma is at 14 and the length is 14 - 0 - 12 = 2. A
  // comma must follow the value.
  const std::string block = find.out.substr(at + 12, find.out.find(',', at) - at - 12);

  const std::string image = (dir / "piano.img").string();
  const auto read = Probe({"samplecell-read", img, block, "--out", image, "--answers", answers});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_NE(read.out.find("\"name\":\"Piano\""), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("{\"type\":\"AIFF\",\"id\":101,\"name\":\"Gone\""), std::string::npos) << read.out;

  const fs::path dest = dir / "out";
  fs::create_directories(dest);
  // Works from the image that samplecell-read saved; the disk is no longer passed.
  const auto write = Probe({"samplecell-write", image, dest.string()});
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_TRUE(fs::exists(dest / "Piano.ins"));
  // Rate and frame count must equal those of the AIFF that went onto the disk.
  for (const char* what : {"-r", "-s"})
    EXPECT_EQ(testsupport::Run({"soxi", what, (dest / "Tone.aif").string()}).out, testsupport::Run({"soxi", what, tone}).out);
}
