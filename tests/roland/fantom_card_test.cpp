/*
 * Exercises setting up a Fantom card and moving its sound file and samples to and from numbered
 * archives, on plain folders and on a FAT image. The tests build small trees in temporary folders,
 * run the library, then compare names, contents and returned numbers. Card access goes through a
 * store object, so the same transfer functions serve a folder, an image or a store made to fail.
 * Scripted prompters supply the answers where an archive needs a name. The later tests depend on
 * the numbering rules: how file names, archive numbers and the numbers named inside an .svd decide
 * which sample number is free.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "roland/fantom/card_store.h"
#include "roland/fantom/fantom_card.h"
#include "roland/svd/svd_image.h"
#include "samples/extract.h"
#include "samples/sampleinfo.h"
#include "samples/writer.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::roland;
namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

const std::vector<std::string> kCardFolders = {"Roland",         "Tmp",        "Roland/Pnl",
                                               "Roland/Seq",     "Roland/Seq/Sng", "Roland/Smpl",
                                               "Roland/Snd",     "Tmp/AUDIO_IMPORT", "Tmp/Bmp"};

// Builds the image that set-up is expected to write, so tests can compare a new fans.svd with it
// byte for byte. It also serves as a blank base for patching in single fields.
ByteBuffer EmptyFantom() {
  ByteBuffer b;
  BuildEmptySvdImage(b, kFileTypeFantom);
  return b;
}

void Touch(const fs::path& p, const std::string& text) {
  // Parents are made first, so a test can name a deep path such as Snd/fans0001.svd in a root that
  // is still empty. Calling it again on a path replaces the text, which the tests use to tell old
  // content from new.
  fs::create_directories(p.parent_path());
  testsupport::WriteText(p, text);
}

// The tree under a folder as sorted relative paths, folders ending in "/".
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(e.path(), root).generic_string() + (e.is_directory() ? "/" : ""));
  // Directory iteration has no defined order, so without the sort two listings of the same tree
  // could compare unequal.
  std::sort(out.begin(), out.end());
  return out;
}

// The template path is set outside the fixture object and would outlast it, so TearDown clears it
// for the next test. GoogleTest makes a new fixture object for each test, so the home and the
// prompter are new each time as well.
class FantomCardTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTemplateFilePath(testsupport::BinDir() / "sampler.dat"); }
  void TearDown() override { SetTemplateFilePath({}); }
  testsupport::ScopedHome home_;
  BatchPrompter batch_;
};

}  // namespace

TEST_F(FantomCardTest, SetUpOnABareFolderAndAgain) {
  TempDir card;
  PrompterAsker asker(batch_);
  // The result counts what was created: the nine folders of kCardFolders plus fans.svd make 10.
  EXPECT_EQ(FormatFantomCard(asker, card.path()), 10);
  for (const auto& f : kCardFolders) EXPECT_TRUE(fs::is_directory(card.path() / f)) << f;
  const ByteBuffer svd(ReadBytes(card.path() / "Roland/Snd/fans.svd"));
  EXPECT_EQ(svd, EmptyFantom());
  EXPECT_EQ(SvdModelOf(ReadSvdDirectory(svd)), kFileTypeFantom);

  // A card already set up keeps its files; only missing folders are added.
  Touch(card.path() / "Roland/Smpl/smpl0001.wav", "sample");
  // This is not a valid sound file, so its survival shows that being present is enough for
  // fans.svd to be kept.
  Touch(card.path() / "Roland/Snd/fans.svd", "mine");
  fs::remove(card.path() / "Tmp/Bmp");
  const auto before = Tree(card.path());
  // Only Tmp/Bmp was removed, so one item is created. The next call finds nothing to add and
  // returns 0.
  EXPECT_EQ(FormatFantomCard(asker, card.path()), 1);
  EXPECT_EQ(testsupport::ReadText(card.path() / "Roland/Snd/fans.svd"), "mine");
  EXPECT_EQ(testsupport::ReadText(card.path() / "Roland/Smpl/smpl0001.wav"), "sample");
  EXPECT_EQ(FormatFantomCard(asker, card.path()), 0);
  // The listing was taken after Tmp/Bmp was removed, so exactly one more entry is expected now.
  EXPECT_EQ(Tree(card.path()).size(), before.size() + 1);
}

TEST_F(FantomCardTest, FoldersAreFoundWithoutRegardToCase) {
  TempDir card;
  fs::create_directories(card.path() / "ROLAND/snd");
  PrompterAsker asker(batch_);
  fs::create_directories(card.path() / "roland/SMPL");  // distinct on Linux; the first match is used
  FormatFantomCard(asker, card.path());
  EXPECT_FALSE(fs::exists(card.path() / "Roland"));
  // One fans.svd, in the Snd folder of the Roland folder taken: ROLAND's own snd, or a Snd made in roland,
  // which had none; no second Snd beside an existing one.
  std::vector<fs::path> svds;
  for (const auto& e : fs::recursive_directory_iterator(card.path()))
    if (e.path().filename() == "fans.svd") svds.push_back(fs::relative(e.path(), card.path()));
  ASSERT_EQ(svds.size(), 1u);
  // Which of ROLAND and roland comes first depends on the order the file system lists them in, so
  // both outcomes are accepted, each with its own checks.
  if (svds[0] == fs::path("ROLAND/snd/fans.svd")) {
    EXPECT_FALSE(fs::exists(card.path() / "ROLAND/Snd"));
    EXPECT_FALSE(fs::exists(card.path() / "roland/Snd"));
  } else {
    EXPECT_EQ(svds[0], fs::path("roland/Snd/fans.svd"));
    EXPECT_FALSE(fs::exists(card.path() / "ROLAND/Snd"));
    EXPECT_FALSE(fs::exists(card.path() / "roland/Smpl"));  // its SMPL serves
  }
}

TEST_F(FantomCardTest, SetUpOnAFatImageThroughMtools) {
  ASSERT_TRUE(testsupport::HaveTool("mkfs.fat") && testsupport::HaveTool("mdir")) << "dosfstools and mtools needed";
  TempDir dir;
  const fs::path image = dir / "card.img";
  // With -C mkfs.fat creates the image file itself, and the size counts blocks of 1024 bytes: 8192
  // of them make 8 MiB.
  ASSERT_EQ(testsupport::Run({"mkfs.fat", "-C", image.string(), "8192"}).exitCode, 0);
  PrompterAsker asker(batch_);
  EXPECT_EQ(FormatFantomCard(asker, image), 10);
  // Turns off the mtools sanity checks on the image's geometry. The variable stays set for the
  // rest of the test process.
  setenv("MTOOLS_SKIP_CHECK", "1", 1);
  // The recursive, bare listing prints one full path per line and ends folders with a slash, which
  // is the form the searches below expect.
  const auto listing = testsupport::Run({"mdir", "-i", image.string(), "-/", "-b", "::/"});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  // The slash and newline closing the search text pin it to a whole line. Without the newline,
  // "::/Roland/" would also be found inside "::/Roland/Seq/".
  for (const auto& f : kCardFolders)
    EXPECT_NE(listing.out.find("::/" + f + "/\n"), std::string::npos) << f << "\n" << listing.out;
  EXPECT_NE(listing.out.find("::/Roland/Snd/fans.svd\n"), std::string::npos) << listing.out;
  const fs::path out = dir / "fans.svd";
  // The upper-case path works because mtools matches FAT names without regard to case.
  ASSERT_EQ(testsupport::Run({"mcopy", "-i", image.string(), "::/ROLAND/SND/FANS.SVD", out.string()}).exitCode, 0);
  EXPECT_EQ(ByteBuffer(ReadBytes(out)), EmptyFantom());
  // Again: nothing changes.
  const auto imageBefore = ReadBytes(image);
  EXPECT_EQ(FormatFantomCard(asker, image), 0);
  // Comparing the whole image catches more than a changed listing would: a rewritten directory
  // entry or allocation table also fails here.
  EXPECT_EQ(ReadBytes(image), imageBefore);
}

// A card's root is a mount point or a folder holding both Roland and Tmp (any case); a destination is a
// card's when it is that root's Roland/Snd, or an .svd named fans.svd.
TEST(FantomCardRule, RootsAndDestinations) {
  testsupport::TempDir d;
  fs::create_directories(d / "card" / "ROLAND" / "Snd");
  fs::create_directories(d / "card" / "tmp");
  fs::create_directories(d / "half" / "Roland" / "Snd");
  testsupport::WriteText(d / "file", "");
  // The root directory is a mount point, so it passes without holding Roland or Tmp.
  EXPECT_TRUE(IsFantomCardRoot("/"));
  EXPECT_TRUE(IsFantomCardRoot(d / "card"));
  EXPECT_TRUE(IsFantomCardRoot((d / "card").string() + "/"));
  EXPECT_FALSE(IsFantomCardRoot(d / "half"));  // no Tmp
  EXPECT_FALSE(IsFantomCardRoot(d / "file"));
  EXPECT_FALSE(IsFantomCardRoot(d / "missing"));
  EXPECT_TRUE(IsFantomCardDestination(d / "card" / "ROLAND" / "Snd"));
  // The folder on disk is ROLAND/Snd, so this spelling matches only when case is ignored; the
  // trailing slash must not matter either.
  EXPECT_TRUE(IsFantomCardDestination((d / "card" / "Roland" / "snd").string() + "/"));
  EXPECT_FALSE(IsFantomCardDestination(d / "half" / "Roland" / "Snd"));
  EXPECT_FALSE(IsFantomCardDestination(d / "card"));
  EXPECT_FALSE(IsFantomCardDestination(d / "card" / "Snd"));
  // The file name alone decides here: "half" is no card root, and FANS.SVD does not exist in it.
  // The reverse holds below, where a numbered name inside a real card's Snd folder is still not a
  // card destination.
  EXPECT_TRUE(IsFantomCardDestination(d / "half" / "Roland" / "Snd" / "FANS.SVD"));
  EXPECT_FALSE(IsFantomCardDestination(d / "card" / "Roland" / "Snd" / "fans0002.svd"));
}

TEST(FantomArchiveNames, NumbersAndSampleFolders) {
  EXPECT_EQ(ArchiveFileName(7, ".svd"), "fans0007.svd");
  EXPECT_EQ(ArchiveSampleFolderName(12), "smpl0012");
  EXPECT_EQ(ArchiveNumberOfSvd("fans0012.svd"), 12);
  EXPECT_EQ(ArchiveNumberOfSvd("FANS0012.SVD"), 12);
  // Zero stands for a name without a number, the card's own fans.svd. SampleFolderOfDestination
  // takes the same 0 to mean the card's Smpl folder instead of a numbered one.
  EXPECT_EQ(ArchiveNumberOfSvd("fans.svd"), 0);
  TempDir root;
  fs::create_directories(root / "Snd");
  // The sample folder is a sibling of Snd and carries the same number as the .svd. It is worked
  // out from the name, as neither path exists yet.
  EXPECT_EQ(SampleFolderOfSvd(root / "Snd" / "fans0012.svd"), root / "smpl0012");
  fs::create_directories(root / "card/Roland/Smpl");
  EXPECT_EQ(SampleFolderOfSvd(root / "card/Roland/Snd/fans.svd"), root / "card/Roland/Smpl");
  // Nothing exists under "other", so the name falls back to lower-case smpl. In the case above,
  // the folder on disk is found and keeps its own spelling, Smpl.
  EXPECT_EQ(SampleFolderOfSvd(root / "other/Roland/Snd/fans.svd"), root / "other/Roland/smpl");
  EXPECT_EQ(SampleFolderOfDestination(root / "Snd", 3), root / "smpl0003");
  EXPECT_EQ(SampleFolderOfDestination(root / "card/Roland/Snd", 0), root / "card/Roland/Smpl");
}

TEST(FantomArchiveNames, NextNumberAndListingWithGaps) {
  TempDir root;
  fs::create_directories(root / "Snd");
  EXPECT_EQ(NextArchiveNumber(root / "Snd"), 1);
  Touch(root / "Snd/fans0001.svd", "");
  Touch(root / "Snd/FANS0003.SVD", "");
  // Numbers 1 and 3 are taken, the latter by an upper-case name, so the lowest gap, 2, is returned
  // and not the number after the highest.
  EXPECT_EQ(NextArchiveNumber(root / "Snd"), 2);
  Touch(root / "Snd/fans0001.txt", "Drums");
  Touch(root / "Snd/fans0003.txt", "Pads");  // behind the gap at 0002: listed too
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const auto list = ListFantomArchives(asker, root.path());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].number, 1);
  EXPECT_EQ(list[0].name, "Drums");
  EXPECT_EQ(list[1].number, 3);
  EXPECT_EQ(list[1].name, "Pads");
  // The path keeps the spelling found on disk and is not rebuilt from the number, which would give
  // fans0003.svd and miss the file where case matters.
  EXPECT_EQ(list[1].svd, root / "Snd/FANS0003.SVD");
}

TEST(FantomArchiveNames, EveryNumberTaken) {
  TempDir root;
  fs::create_directories(root / "Snd");
  // Each stream is a temporary that creates an empty file and closes it at the end of the
  // statement, so the 9999 files do not pile up open handles.
  for (int i = 1; i <= 9999; ++i) std::ofstream(root / "Snd" / ArchiveFileName(i, ".svd"));
  // Four digits end at 9999, and 0 reports that no number is left. Callers have to test for it
  // before building a file name.
  EXPECT_EQ(NextArchiveNumber(root / "Snd"), 0);
}

TEST(FantomArchiveNames, SampleFolderLimit) {
  TempDir dir;
  // Resizing sets the length without writing the data, which keeps files of this size quick to
  // make.
  const auto sized = [&](const std::string& name, uintmax_t n) {
    std::ofstream(dir / name).close();
    fs::resize_file(dir / name, n);
  };
  sized("smpl0001.wav", 100000000);
  sized("smpl0002.aif", 10000000);
  sized("notes.txt", 50000000);  // not a sample file
  EXPECT_EQ(SampleFolderBytes(dir.path()), 110000000u);
  // The folder holds 110,000,000 bytes of samples, so 10,000,000 more reach 120,000,000 exactly
  // and still fit; one byte more does not. Had notes.txt been counted, both calls would report an
  // overflow.
  EXPECT_FALSE(ArchiveWouldOverflow(dir.path(), 10000000));
  EXPECT_TRUE(ArchiveWouldOverflow(dir.path(), 10000001));
}

TEST_F(FantomCardTest, ArchiveNameFile) {
  TempDir root;
  fs::create_directories(root / "Snd");
  {
    ScriptedPrompter sp;
    sp.ExpectInput("Please enter the name of this Fantom Archive", std::string("My Strings"));
    PrompterAsker asker(sp);
    EXPECT_EQ(WriteArchiveNameFile(root / "Snd", 4, "Strings", RolandOptions::Current(), asker), "My Strings");
    EXPECT_EQ(testsupport::ReadText(root / "Snd/fans0004.txt"), "My Strings");
    // Present already: not asked again.
    EXPECT_EQ(WriteArchiveNameFile(root / "Snd", 4, "Strings", RolandOptions::Current(), asker), "My Strings");
  }
  {
    ScriptedPrompter sp;
    sp.ExpectInput("Fantom Archive", std::string());
    PrompterAsker asker(sp);
    // An empty answer gives the numbered default, not the "Strings" passed in.
    EXPECT_EQ(WriteArchiveNameFile(root / "Snd", 5, "Strings", RolandOptions::Current(), asker), "Archive #0005");
  }
  // The option has to be saved before the call below, since RolandOptions::Current() is evaluated
  // there. With it at 0 the default name is used, and the prompter has no answer scripted.
  SaveOption("FantomCustomArchiveName", "0");
  ScriptedPrompter none;
  PrompterAsker asker(none);
  EXPECT_EQ(WriteArchiveNameFile(root / "Snd", 6, "Strings", RolandOptions::Current(), asker), "Archive #0006");
}

TEST_F(FantomCardTest, CardToArchiveAndBack) {
  TempDir card, root;
  PrompterAsker asker(batch_);
  FormatFantomCard(asker, card.path());
  Touch(card.path() / "Roland/Snd/fans.svd", "card svd");
  Touch(card.path() / "Roland/Smpl/smpl0001.wav", "one");
  Touch(card.path() / "Roland/Smpl/smpl0002.aif", "two");
  Touch(card.path() / "Roland/Smpl/readme.txt", "not a sample");
  FolderCardStore store(asker, card.path());
  {
    ScriptedPrompter sp;
    sp.ExpectInput("unique name", std::string("Live Set"));
    PrompterAsker asker(sp);
    // The result is the number of the new archive, which ties together fans0001.svd, fans0001.txt
    // and the folder smpl0001.
    EXPECT_EQ(WriteCardToArchive(store, root.path(), asker), 1);
  }
  EXPECT_EQ(testsupport::ReadText(root / "Snd/fans0001.svd"), "card svd");
  EXPECT_EQ(testsupport::ReadText(root / "Snd/fans0001.txt"), "Live Set");
  EXPECT_EQ(testsupport::ReadText(root / "smpl0001/smpl0001.wav"), "one");
  EXPECT_EQ(testsupport::ReadText(root / "smpl0001/smpl0002.aif"), "two");
  EXPECT_FALSE(fs::exists(root / "smpl0001/readme.txt"));
  // Searching backwards from position 0 can only match at the start of the name, so this asks
  // whether any entry left in the root begins with ".staging".
  for (const auto& e : fs::directory_iterator(root.path()))
    EXPECT_EQ(e.path().filename().string().rfind(".staging", 0), std::string::npos);

  // A second archive may not reuse the name (asked again), then is cancelled with an empty answer.
  {
    ScriptedPrompter sp;
    // This differs from "Live Set" only in case, so names are compared without regard to it.
    sp.ExpectInput("unique name", std::string("live set"));
    sp.ExpectMessage("used by another archive", kOK);
    sp.ExpectInput("unique name", std::string());
    PrompterAsker asker(sp);
    EXPECT_FALSE(WriteCardToArchive(store, root.path(), asker).has_value());
  }
  EXPECT_FALSE(fs::exists(root / "Snd/fans0002.svd"));

  // Back to the card: the card's old samples go, the archive's come, other files stay.
  Touch(card.path() / "Roland/Snd/fans.svd", "changed");
  // The archive has no sample 3, so this file must be gone after the transfer: the card's samples
  // are replaced, not merged.
  Touch(card.path() / "Roland/Smpl/smpl0003.wav", "three");
  const auto archives = ListFantomArchives(asker, root.path());
  ASSERT_EQ(archives.size(), 1u);
  WriteArchiveToCard(archives[0], store);
  EXPECT_EQ(testsupport::ReadText(card.path() / "Roland/Snd/fans.svd"), "card svd");
  EXPECT_TRUE(fs::exists(card.path() / "Roland/Smpl/smpl0001.wav"));
  EXPECT_FALSE(fs::exists(card.path() / "Roland/Smpl/smpl0003.wav"));
  EXPECT_TRUE(fs::exists(card.path() / "Roland/Smpl/readme.txt"));
  EXPECT_FALSE(fs::exists(card.path() / "Roland/VlStage"));
  EXPECT_FALSE(fs::exists(card.path() / "Roland/VlOld"));
}

namespace {
// A card on which one file cannot be written.
class FailingStore : public FolderCardStore {
 public:
  using FolderCardStore::FolderCardStore;
  // Fails on one file name and passes the others to the base class, so a transfer can break off
  // with part of its work done. Both overrides look at the host side's name, which is the source
  // here and the destination in CopyOut.
  void CopyIn(const fs::path& host, const std::string& rel) override {
    if (host.filename() == "smpl0002.wav") throw Error(err::kDiskFull, "no room");
    FolderCardStore::CopyIn(host, rel);
  }
  void CopyOut(const std::string& rel, const fs::path& host) override {
    if (host.filename() == "smpl0002.wav") throw Error(err::kDeviceIO, "read error");
    FolderCardStore::CopyOut(rel, host);
  }
};
}  // namespace

TEST_F(FantomCardTest, AFailedCopyChangesNothingAndSaysSo) {
  TempDir card, root;
  PrompterAsker batch(batch_);
  FormatFantomCard(batch, card.path());
  Touch(card.path() / "Roland/Snd/fans.svd", "old card");
  Touch(card.path() / "Roland/Smpl/smpl0001.wav", "old one");
  Touch(root / "Snd/fans0001.svd", "archive svd");
  Touch(root / "Snd/fans0001.txt", "A");
  Touch(root / "smpl0001/smpl0001.wav", "new one");
  Touch(root / "smpl0001/smpl0002.wav", "new two");
  FailingStore store(batch, card.path());
  const auto before = Tree(card.path());
  try {
    WriteArchiveToCard(ListFantomArchives(batch, root.path()).at(0), store);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.description().find("smpl0002.wav"), std::string::npos) << e.description();
  }
  // The trees hold names only. Both sides have a smpl0001.wav, so an overwritten one would go
  // unnoticed here; the text check that follows covers that case.
  EXPECT_EQ(Tree(card.path()), before);
  EXPECT_EQ(testsupport::ReadText(card.path() / "Roland/Smpl/smpl0001.wav"), "old one");

  // Gives the card the file that CopyOut refuses, so the opposite direction now fails as well.
  Touch(card.path() / "Roland/Smpl/smpl0002.wav", "card two");
  ScriptedPrompter sp;
  sp.ExpectInput("unique name", std::string("B"));
  PrompterAsker asker(sp);
  EXPECT_THROW(WriteCardToArchive(store, root.path(), asker), Error);
  // A failed archive must leave number 2 wholly free: no sound file, no name file and no sample
  // folder. Any of them left behind could be taken for part of a later archive.
  EXPECT_FALSE(fs::exists(root / "Snd/fans0002.svd"));
  EXPECT_FALSE(fs::exists(root / "Snd/fans0002.txt"));
  EXPECT_FALSE(fs::exists(root / "smpl0002"));
  EXPECT_EQ(ListFantomArchives(batch, root.path()).size(), 1u);
}

TEST_F(FantomCardTest, TransfersOnAFatImage) {
  ASSERT_TRUE(testsupport::HaveTool("mkfs.fat") && testsupport::HaveTool("mcopy"));
  TempDir dir, root;
  const fs::path image = dir / "card.img";
  ASSERT_EQ(testsupport::Run({"mkfs.fat", "-C", image.string(), "8192"}).exitCode, 0);
  PrompterAsker batch(batch_);
  FatImageCardStore store(batch, image);
  FormatFantomCard(batch, store);
  Touch(root / "Snd/fans0001.svd", "archive svd");
  Touch(root / "Snd/fans0001.txt", "A");
  Touch(root / "smpl0001/smpl0001.wav", "new one");
  WriteArchiveToCard(ListFantomArchives(batch, root.path()).at(0), store);
  // The mixed spelling shows that the image store finds paths without regard to case, like the
  // folder store.
  EXPECT_EQ(store.ReadFile("roland/snd/FANS.SVD").ToString(), "archive svd");
  EXPECT_EQ(store.ReadFile("Roland/Smpl/smpl0001.wav").ToString(), "new one");
  EXPECT_FALSE(store.Exists("Roland/VlStage"));
  ScriptedPrompter sp;
  sp.ExpectInput("unique name", std::string("From image"));
  PrompterAsker asker(sp);
  // Archive 1 is already in the root, so the card's content goes to number 2. Its sample came from
  // archive 1, which makes this a full round trip through the image.
  EXPECT_EQ(WriteCardToArchive(store, root.path(), asker), 2);
  EXPECT_EQ(testsupport::ReadText(root / "smpl0002/smpl0001.wav"), "new one");
}

TEST_F(FantomCardTest, DumpReadsAFreshCardAsEmpty) {
  TempDir card;
  PrompterAsker asker(batch_);
  FormatFantomCard(asker, card.path());
  const auto r = testsupport::Probe({"svd-dump", (card.path() / "Roland/Snd/fans.svd").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"model\":\"Fantom\""), std::string::npos);
  EXPECT_NE(r.out.find("\"empty\":true"), std::string::npos);
  // The numbers can be checked against each other: 128 records of 779 bytes take 99,712 bytes, and
  // the length of 99,728 leaves 16 bytes besides the records.
  EXPECT_NE(r.out.find("{\"tag\":\"MLSaFANS\",\"offset\":811944,\"length\":99728,\"count\":128,\"recordSize\":779}"),
            std::string::npos);
  // A truncated file is refused with a message, not read.
  const auto bytes = ReadBytes(card.path() / "Roland/Snd/fans.svd");
  // The cut at 300,000 bytes falls well before offset 811,944, so at least the section checked
  // above lies beyond the end of the file.
  testsupport::WriteBytes(card.path() / "cut.svd", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300000));
  const auto cut = testsupport::Probe({"svd-dump", (card.path() / "cut.svd").string()});
  EXPECT_NE(cut.exitCode, 0);
  EXPECT_FALSE(cut.err.empty());
}

// The numbering of new sample files takes every number in use as used: each file's (a stereo one's two,
// .wav or .aif, whatever the gaps below it) and each that the folder's .svd names, also where its file is
// gone. So a card whose .svd names sample 9 (stereo: 9 and 10) without its file gives 11; an archive
// folder answers by its own .svd; a folder of another name, or whose .svd cannot be read, by its files.
TEST_F(FantomCardTest, NewSampleNumbersLieAboveEveryNumberInUse) {
  const FantomIndex numbering = FantomNumbering();
  TempDir card;
  PrompterAsker asker(batch_);
  FormatFantomCard(asker, card.path());
  const fs::path smpl = card.path() / "Roland/Smpl", svdPath = card.path() / "Roland/Snd/fans.svd";
  auto writeWav = [this](const fs::path& p, int channels) {
    SampleInfo r;
    r.Channels = static_cast<uint8_t>(channels);
    r.Bits = 16;
    r.SampleRate = 44100;
    // A 16-bit sample takes 2 bytes per channel, so a frame is 2 bytes in mono and 4 in stereo.
    // Eight frames then make 16 or 32 bytes of silence.
    r.FrameSize = 2 * channels;
    r.DataSize = 8 * r.FrameSize;
    PrompterAsker asker(batch_);
    ASSERT_EQ(CreateWAV(asker, p.string(), ByteBuffer(static_cast<size_t>(r.DataSize)), r), 0);
  };
  auto next = [&numbering](const fs::path& folder) {
    // The call hands back the highest number in use through n, so the next free one is n + 1; an
    // empty folder has to give 0 for the first sample to be 1.
    int32_t n = -1;
    GetNextFantomSampleNumber(folder.string(), n, 10, numbering);
    return n + 1;
  };
  // Writes an .svd in which a single key entry names a left and a right sample, with 0 for no
  // right one. Each call starts from an empty image, so numbers named by an earlier call are gone.
  auto nameInSvd = [&](const fs::path& svd, int left, int right) {
    ByteBuffer image = EmptyFantom();
    // The address is built from the start of multisample 3, then its key table, then 60 entries
    // into that table. The two sample numbers sit at bytes 2 and 4 of the entry, big-endian and
    // two bytes wide.
    const int64_t e = FantomMultisampleOffset(image, 3) + kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * 60;
    PutBE(image, e, 3, 2);
    PutBE(image, e + 2, left, 2);
    PutBE(image, e + 4, right, 2);
    fs::create_directories(svd.parent_path());
    // Written under a new inode, as the program writes it.
    testsupport::WriteBytes(svd.string() + ".new", image.vec());
    fs::rename(svd.string() + ".new", svd);
  };
  EXPECT_EQ(next(smpl), 1);
  writeWav(smpl / "smpl0001.wav", 1);
  writeWav(smpl / "smpl0004.wav", 2);  // numbers 4 and 5, a gap at 2 and 3
  EXPECT_EQ(next(smpl), 6);
  writeWav(smpl / "SMPL0007.AIF", 1);
  EXPECT_EQ(next(smpl), 8);
  nameInSvd(svdPath, 9, 10);
  EXPECT_EQ(next(smpl), 11);
  nameInSvd(svdPath, 2, 0);  // a number below the files' counts as before
  // The rewritten .svd no longer names 9 and 10, so the files decide again: the highest is 7, and
  // 8 follows.
  EXPECT_EQ(next(smpl), 8);
  FantomSampleNumbers run(smpl.string(), numbering);
  // Take returns the first of the numbers it reserves, so this hands out 8 and 9.
  EXPECT_EQ(run.Take(2), 8);
  writeWav(smpl / "smpl0010.wav", 1);  // another writer took number 10 meanwhile
  // Counting on from 9 would give 10, which now has a file, so a running sequence has to look at
  // the folder again before it hands out a number.
  EXPECT_EQ(run.Take(1), 11);

  // An archive's folder smplNNNN answers by Snd/fansNNNN.svd.
  TempDir root;
  const fs::path archive = root.path() / "smpl0003";
  fs::create_directories(archive);
  EXPECT_EQ(next(archive), 1);
  nameInSvd(root.path() / "Snd" / "fans0003.svd", 40, 0);
  EXPECT_EQ(next(archive), 41);
  nameInSvd(root.path() / "Snd" / "fans0002.svd", 70, 0);  // another archive's
  // Sample 70 is named by fans0002.svd, which belongs to smpl0002, so the answer for smpl0003
  // stays at 41.
  EXPECT_EQ(next(archive), 41);
  testsupport::WriteText(root.path() / "Snd" / "fans0003.svd", "not an .svd");
  // An unreadable .svd is passed over without an error, and the folder has no files, so numbering
  // starts at 1 again.
  EXPECT_EQ(next(archive), 1);
  const fs::path other = root.path() / "Samples";
  fs::create_directories(other);
  writeWav(other / "smpl0002.wav", 1);
  // The folder name carries no archive number, so the .svd files in the neighbouring Snd are not
  // consulted and sample 70 does not count; its one file, number 2, gives 3.
  EXPECT_EQ(next(other), 3);
}
