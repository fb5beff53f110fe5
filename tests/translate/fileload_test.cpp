// Loading a source object for a writer: headers of loose Kurzweil and SampleCell files, master names from
// the object, the target path, and conflict answers that must not let the caller write.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"
#include "translate/fileload.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;

TEST(FileArrayProcess, LooseKurzweilFileGetsItsHeader) {
  testsupport::ScopedHome home;
  testsupport::TempDir d;
  // The stem has eleven characters, more than the eight bytes the header gives to the name, so
  // this run shows the cut: the header holds "Piano Gr" while the target path keeps the whole
  // "Piano Grand".
  const fs::path src = d / "Piano Grand.krz";
  testsupport::WriteText(src, std::string("PRAM") + std::string(96, 'x'));
  std::string path = src.string(), ext = ".sfz";
  ByteBuffer buf;
  int32_t type = ft::kKurzweilKrz;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string target = FileArrayProcess(asker, path, buf, type, ext);
  EXPECT_EQ(target, (d / "Piano Grand.sfz").string());
  // A 512-byte header in front of the 100 bytes written above (4 of "PRAM" and 96 of filler).
  ASSERT_EQ(buf.size(), 612u);
  EXPECT_EQ(buf.Slice(0, 8).ToString(), "Piano Gr");
  EXPECT_EQ(buf.Slice(8, 3).ToString(), "KRZ");
  EXPECT_EQ(buf.at(11), 16);
  EXPECT_EQ(GetLE(buf, 20, 4), 0x107C9CAE);
  // The little-endian length at offset 26 counts the loose file alone, without the header: 100,
  // not 612.
  EXPECT_EQ(GetLE(buf, 26, 4), 100);
  EXPECT_EQ(buf.Slice(512, 4).ToString(), "PRAM");
}

TEST(FileArrayProcess, SampleCellFileGetsItsNameInFront) {
  testsupport::ScopedHome home;
  testsupport::TempDir d;
  testsupport::WriteText(d / "Strings.ins", std::string("RIFF") + std::string(20, '\0'));
  std::string path = (d / "Strings.ins").string(), ext = ".exs";
  ByteBuffer buf;
  int32_t type = ft::kSampleCell;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(FileArrayProcess(asker, path, buf, type, ext), (d / "Strings.exs").string());
  // 512 bytes in front of the 24 of the file (4 + 20); the name starts at offset 0 and a zero byte
  // ends it.
  ASSERT_EQ(buf.size(), 536u);
  EXPECT_EQ(buf.Slice(0, 7).ToString(), "Strings");
  EXPECT_EQ(buf.at(7), 0);
  EXPECT_EQ(buf.Slice(512, 4).ToString(), "RIFF");
}

TEST(FileArrayProcess, MasterNamesFromTheObject) {
  ByteBuffer exs(200);
  const std::string n = "  Lead Pad  ";
  // The name goes in one byte at a time from offset 20, with blanks on both sides that the
  // returned name must have lost.
  for (size_t i = 0; i < n.size(); ++i) PutLE(exs, 20 + static_cast<int64_t>(i), n[i], 1);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(ObjectMasterName(asker, exs, 225, "/x/a.exs"), "Lead Pad");
  // With an empty buffer the name can come only from the path. Type 198 keeps the extension, while
  // 206 and 228 below drop it.
  EXPECT_EQ(ObjectMasterName(asker, ByteBuffer(), 198, "/x/Kick_.wav"), "Kick_.wav");
  // The dot in the folder "My.Lib" must not be taken for the start of the extension.
  EXPECT_EQ(ObjectMasterName(asker, ByteBuffer(), 206, "/My.Lib/Strings.sf2"), "Strings");
  EXPECT_EQ(ObjectMasterName(asker, ByteBuffer(), 228, "/x/Loop1.rx2"), "Loop1");
  // A type with no naming rule gives an empty name, even though the path has a usable stem.
  EXPECT_EQ(ObjectMasterName(asker, ByteBuffer(10), 999, "/x/a"), "");
}

TEST(FileArrayProcess, SoundsFolderAndConflictAnswers) {
  testsupport::ScopedHome home;
  testsupport::TempDir d;
  // A folder and the sound extension: "sounds" and "WAVES" are made and the first receives the file.
  std::string folder = d.path().string(), ext = ".sou";
  ByteBuffer buf;
  int32_t type = 0;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The path is a folder and has no file stem to offer, so the name is passed in.
  const fs::path sound = FileArrayProcess(asker, folder, buf, type, ext, "Voice");
  EXPECT_EQ(sound.parent_path(), d / "sounds");
  EXPECT_TRUE(fs::is_directory(d / "sounds"));
  EXPECT_TRUE(fs::is_directory(d / "WAVES"));

  // An existing target: skip, skip all and cancel give no target; write gives it.
  testsupport::WriteText(d / "Kit.sfz", "old");
  struct Case {
    int answer;
    bool written;
  };
  for (const Case c : {Case{9, false}, Case{10, false}, Case{2, false}, Case{6, true}}) {
    ScriptedPrompter pr;
    // The answer is queued before the call, and remaining() must then be 0. Without that check the
    // case with answer 6 would pass even if the conflict question was never asked, since a path
    // comes back either way.
    pr.ExpectVexaBox("exists", c.answer);
    PrompterAsker scripted(pr);
    std::string p = d.path().string(), e = ".sfz";
    int32_t t = 0;
    ByteBuffer b;
    // An empty path is how the caller learns that it must not write.
    EXPECT_EQ(FileArrayProcess(scripted, p, b, t, e, "Kit", 9).empty(), !c.written) << c.answer;
    EXPECT_EQ(pr.remaining(), 0u);
  }
  // Still the three bytes of "old" after all four answers, including the one that allows writing.
  EXPECT_EQ(testsupport::ReadBytes(d / "Kit.sfz").size(), 3u) << "the check never writes";
}

}  // namespace
