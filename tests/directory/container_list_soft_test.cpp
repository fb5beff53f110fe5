// The items of the software samplers' container files: Kontakt groups and zones, Battery and LM4
// references, ReCycle slices, Emulator X entries, HALion programs and samples, MachFive keygroups, and the
// samples a .gig shows in the list pane. Fixtures are written here from the layouts (and through
// durnix_kontakt.py for the Kontakt container).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "directory/container_list.h"
#include "directory/container_list_soft.h"
#include "directory/preview.h"
#include "directory/preview_media.h"
#include "formats/machfive/machfive_bank.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"
#include "support/halion_program.h"
#include "support/kontakt_instrument.h"
#include "support/machfive_preset.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace {

using namespace velunor;
namespace ts = testsupport;
namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

void PutText(ByteBuffer& b, int64_t at, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) b[at + static_cast<int64_t>(i)] = static_cast<uint8_t>(text[i]);
}

void WriteImage(const fs::path& file, const ByteBuffer& b) {
  ts::WriteBytes(file, std::vector<uint8_t>(b.data(), b.data() + b.size()));
}

std::string PackKontakt(const ts::TempDir& dir, const std::string& name, const std::string& text) {
  WriteText(dir / "in.txt", text);
  const std::string file = (dir / name).string();
  const auto r = ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "write", file,
                          (dir / "in.txt").string(), "7FA89012", "le"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return file;
}

// The items of a container; a long scan's progress goes to status when given.
DirectoryList ListOf(const std::string& path, int32_t type, int32_t fileLoc = 0, int32_t fileSize = 0,
                     StatusSink* status = nullptr) {
  CDirectory node;
  node.Path = path;
  node.FileType = type;
  node.FileLoc = fileLoc;
  node.FileSize = fileSize;
  EXPECT_TRUE(IsListedContainer(type));
  BatchPrompter prompter;
  prompter.SetStatusSink(status);
  PrompterAsker asker(prompter);
  return ListContainerItems(asker, node);
}

// The items of an item, as the explorer lists a node it has shown.
DirectoryList ListItem(const DirectoryPtr& item) {
  CDirectory node = *item;
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  return ListContainerItems(asker, node);
}

std::vector<std::string> Names(const DirectoryList& items) {
  std::vector<std::string> out;
  for (const auto& d : items) out.push_back(d->Name);
  return out;
}

TEST(SoftContainers, KontaktInstrumentGivesItsGroupsThenOneItemPerZone) {
  using namespace kontaktfixture;
  ts::TempDir dir;
  fs::create_directories(dir / "Samples");
  wavfixture::WriteWav(dir / "Samples" / "Kick.wav", 100);
  const std::string groups[] = {"<NiSS_Group index=\"0\" name=\"Drums\">\r</NiSS_Group>\r",
                                "<NiSS_Group index=\"1\" name=\"Hats &amp; Bells\">\r</NiSS_Group>\r"};
  const std::string text = Instrument("Kit", {groups[0], groups[1]},
                                      {Zone(1, "Samples\\Hat.wav", 40, 42, 0, 127, 41),
                                       Zone(0, "Samples\\Kick.wav", 36, 36, 10, 100, 36),
                                       Zone(0, "Samples\\Kick.wav", 37, 37, 0, 127, 37)});
  const std::string nki = PackKontakt(dir, "kit.nki", text);
  const DirectoryList items = ListOf(nki, ft::kKontaktInstrument);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"Drums", "Hats & Bells", "Hat.wav", "Kick.wav", "Kick.wav"}));
  EXPECT_EQ(items[0]->FileType, kKontaktGroupItem);
  EXPECT_EQ(items[1]->FileSize, 1);
  EXPECT_EQ(size_t(items[0]->FileLoc), text.find("<NiSS_Group"));
  // A zone: its sample, the positions of its element and of its group's, its ranges.
  const auto& kick = *items[3];
  EXPECT_EQ(fs::path(kick.Path), dir / "Samples" / "Kick.wav");
  EXPECT_EQ(kick.FileType, ft::kWav);
  EXPECT_EQ(kick.FileSize, int32_t(fs::file_size(dir / "Samples" / "Kick.wav")));
  EXPECT_EQ(size_t(kick.FileLoc), text.find("<NiSS_Zone", text.find("<NiSS_Zone") + 1));
  EXPECT_EQ(kick.VolLoc, items[0]->FileLoc);
  ASSERT_TRUE(kick.wInfo);
  EXPECT_EQ(kick.wInfo->LoKey, 36);
  EXPECT_EQ(kick.wInfo->LoVel, 10);
  EXPECT_EQ(kick.wInfo->HiVel, 100);
  EXPECT_EQ(items[2]->FileSize, 0) << "a missing sample has no size";
  EXPECT_EQ(items[2]->VolLoc, items[1]->FileLoc);

  // A group lists the distinct samples of its zones.
  const DirectoryList drums = ListOf(nki, kKontaktGroupItem, items[0]->FileLoc, 0);
  EXPECT_EQ(Names(drums), std::vector<std::string>{"Kick.wav"});
  EXPECT_EQ(Names(ListOf(nki, kKontaktGroupItem, items[1]->FileLoc, 1)), std::vector<std::string>{"Hat.wav"});

  // The probe's list shows the same items.
  const auto r = ts::Probe({"list", nki, "--detail"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ts::TsvRows(r.out).size(), 5u);
}

TEST(SoftContainers, KontaktMultiGivesItsInstrumentsAndEachItsOwnGroups) {
  using namespace kontaktfixture;
  ts::TempDir dir;
  const std::string a = Instrument("First", {PlainGroup(0)}, {Zone(0, "a.wav", 0, 127, 0, 127, 60)});
  const std::string b = Instrument("Second", {PlainGroup(0), PlainGroup(1)}, {});
  const std::string text = "<NiSS_Bank>\r" + a.substr(a.find("<NiSS_Program")) + b.substr(b.find("<NiSS_Program")) +
                           "</NiSS_Bank>\r";
  const std::string nkm = PackKontakt(dir, "multi.nkm", text);
  const DirectoryList items = ListOf(nkm, ft::kKontaktMulti);
  ASSERT_EQ(Names(items), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(items[1]->FileType, ft::kKontaktInstrument);
  const DirectoryList first = ListItem(items[0]);
  ASSERT_EQ(first.size(), 2u);  // its group and its zone
  EXPECT_EQ(first[1]->Name, "a.wav");
  EXPECT_GT(size_t(first[0]->FileLoc), size_t(items[0]->FileLoc)) << "positions in the whole text";
  EXPECT_EQ(size_t(first[0]->FileLoc), text.find("<NiSS_Group"));
  EXPECT_EQ(Names(ListItem(first[0])), std::vector<std::string>{"a.wav"});
  const DirectoryList second = ListItem(items[1]);
  ASSERT_EQ(second.size(), 2u);  // two groups, no zones
  EXPECT_EQ(second[1]->FileSize, 1);
  EXPECT_TRUE(ListItem(second[0]).empty()) << "the second instrument's group 0 has no zones";
}

TEST(SoftContainers, BatteryAndLm4ReferencesStayWhereTheyBelong) {
  ts::TempDir dir;
  const fs::path kit = dir / "kit.kit";
  WriteText(kit, "<Cell>\r<Sample file=\"Kick.wav\"/>\r<Sample file=\"..\\Shared\\Snare.wav\"/>\r"
                 "<Sample file=\"Kick.wav\"/>\r</Cell>\r");
  const DirectoryList cells = ListOf(kit.string(), ft::kBatteryKit);
  ASSERT_EQ(cells.size(), 2u) << "a sample two cells play is listed once";
  EXPECT_EQ(cells[0]->Name, "Kick.wav");
  EXPECT_EQ(fs::path(cells[0]->Path), dir / "kit samples" / "Kick.wav");
  EXPECT_EQ(cells[1]->Name, "Snare.wav");
  EXPECT_GT(cells[1]->FileLoc, cells[0]->FileLoc);

  fs::create_directories(dir / "lm4");
  wavfixture::WriteWav(dir / "lm4" / "Tom.wav", 10);
  const std::string f = "0,1,2,3,4,";
  const fs::path prog = dir / "lm4" / "drums.txt";
  WriteText(prog, "VST Samples,\r\n" + f + "Tom.wav,6,7,8,9,10,11,12,13,14\r\n" + f + "..\\..\\etc\\passwd,6,7,8,9,10,11,12,13,14\r\n" +
                      f + "Short.wav,6,7,8\r\n");
  const DirectoryList pads = ListOf(prog.string(), ft::kVstSamplesText);
  ASSERT_EQ(Names(pads), (std::vector<std::string>{"Tom", "passwd"}));
  EXPECT_EQ(fs::path(pads[0]->Path), dir / "lm4" / "Tom.wav");
  EXPECT_GT(pads[0]->FileSize, 0);
  EXPECT_EQ(fs::path(pads[1]->Path), dir / "lm4" / "passwd") << "a stored path keeps only its file name";
  WriteText(prog, "some other text,\r\n" + f + "Tom.wav,6,7,8,9,10,11,12,13,14\r\n");
  EXPECT_TRUE(ListOf(prog.string(), ft::kVstSamplesText).empty());
}

TEST(SoftContainers, ReCycleFileGivesItsSliceBlockAndTheBlockItsSlices) {
  ts::TempDir dir;
  const fs::path rex = dir / "loop.rex";
  const auto made = ts::Run({"python3", (ts::FixturesDir() / "make_recycle.py").string(), rex.string(), "--slices",
                             "0,30,60", "--frames", "90"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const DirectoryList top = ListOf(rex.string(), kReCycleFile);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0]->FileType, ft::kReCycleSlice);
  EXPECT_GT(top[0]->FileLoc, 0);
  EXPECT_GT(top[0]->VolLoc, 0);
  EXPECT_GE(top[0]->FileSize, 740 + 128 * 12);
  const DirectoryList slices = ListOf(rex.string(), ft::kReCycleSlice, top[0]->FileLoc, top[0]->FileSize);
  ASSERT_EQ(Names(slices), (std::vector<std::string>{"Slice 001", "Slice 002", "Slice 003"}));
  for (const auto& s : slices) {
    EXPECT_EQ(s->ParentLoc, top[0]->FileLoc);
    EXPECT_EQ(s->FileSize % 2, 0);
  }
  EXPECT_LT(slices[0]->FileLoc, slices[1]->FileLoc);
  // A slice lists nothing.
  EXPECT_TRUE(ListItem(slices[0]).empty());
}

TEST(SoftContainers, EmulatorXBankGivesItsPresetsAndSamples) {
  ts::TempDir dir;
  ByteBuffer b(size_t{20 + 3 * 78 + 200});
  PutLE(b, 16, 3 * 78, 4);
  auto entry = [&](int i, const char* tag, const std::string& name, int32_t size, int32_t vol, int32_t chunk) {
    const int64_t e = 20 + 78 * i;
    b.Write(e, ByteBuffer::FromString(tag).span());
    PutLE(b, e + 4, size, 4);
    PutLE(b, e + 8, chunk, 4);
    PutLE(b, e + 12, vol, 2);
    for (size_t k = 0; k < name.size(); ++k) b[e + 14 + 2 * int64_t(k)] = uint8_t(name[k]);
  };
  entry(0, "E5P1", "Grand", 1000, 3, 300);
  entry(1, "XXXX", "skipped", 0, 0, 0);
  entry(2, "E5SL", "Grand C3", 500, 4, 350);
  PutLE(b, 350 + 8, 7, 2);
  const fs::path exb = dir / "bank.exb";
  WriteImage(exb, b);
  const DirectoryList items = ListOf(exb.string(), kEmulatorXBank);
  ASSERT_EQ(Names(items), (std::vector<std::string>{"Grand", "Grand C3"}));
  EXPECT_EQ(items[0]->FileType, kEmulatorXPreset);
  EXPECT_EQ(items[0]->FileLoc, 300);
  EXPECT_EQ(items[0]->FileSize, 1000);
  EXPECT_EQ(items[0]->VolLoc, 3);
  EXPECT_EQ(items[0]->ParentLoc, 20);
  EXPECT_EQ(items[1]->FileType, kEmulatorXSample);
  EXPECT_EQ(items[1]->FileLoc, 6) << "the sample number, counted from 0";
  // A table longer than the file ends with the file.
  PutLE(b, 16, 0x7FFFFFF0, 4);
  WriteImage(exb, b);
  EXPECT_EQ(ListOf(exb.string(), kEmulatorXBank).size(), 2u);
}

TEST(SoftContainers, HalionProgramGivesItsProgramAndSamples) {
  ts::TempDir dir;
  wavfixture::WriteWav(dir / "Kick.wav", 100);
  halionfixture::Program p =
      halionfixture::Make({{(dir / "Kick.wav").string(), "Kick"}, {(dir / "Gone.wav").string(), "Gone"}});
  const fs::path fxp = dir / "prog.fxp";
  WriteImage(fxp, p.image);
  CDirectory node;
  node.Path = fxp.string();
  node.FileType = ft::kHalionProgram;
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  const DirectoryList items = ListContainerItems(asker, node);
  ASSERT_EQ(Names(items), (std::vector<std::string>{"", "Kick", "Gone"}));
  EXPECT_EQ(items[0]->FileType, kHalionProgramItem);
  EXPECT_EQ(items[1]->FileType, ft::kWav);
  EXPECT_EQ(items[1]->FileLoc, p.chunks[0]);
  EXPECT_EQ(items[1]->FileSize, 200) << "the data size of the sample file";
  EXPECT_EQ(node.TotalFileSize, items[1]->FileSize + items[2]->FileSize);
  // A sample node lists its one sample; a program node the chunks behind it.
  EXPECT_EQ(Names(ListOf(fxp.string(), kHalionSampleItem, int32_t(p.chunks[1]))), std::vector<std::string>{"Gone"});
  EXPECT_EQ(ListOf(fxp.string(), kHalionProgramItem, items[0]->FileLoc).size(), 2u);
  // A chunk list cut inside the second sample: the first is still listed.
  p.image.resize(size_t(p.chunks[1] + 20));
  WriteImage(fxp, p.image);
  EXPECT_EQ(ListOf(fxp.string(), ft::kHalionProgram).size(), 2u);
}

TEST(SoftContainers, MachFivePresetGivesItsKeygroupSamples) {
  using machfivefixture::Keygroup;
  ts::TempDir dir;
  fs::create_directories(dir / "Presets");
  fs::create_directories(dir / "Samples");
  wavfixture::WriteWav(dir / "Samples" / "Kick.wav", 50);
  ByteBuffer preset = machfivefixture::Preset({Keygroup("Samples/Kick.wav"), Keygroup(), Keygroup("Samples/Kick.wav"),
                                               Keygroup("Samples/Snare.wav")});
  const fs::path m5p = dir / "Presets" / "kit.m5p";
  WriteImage(m5p, preset);
  const DirectoryList items = ListOf(m5p.string(), kMachFivePreset);
  ASSERT_EQ(Names(items), (std::vector<std::string>{"Kick.wav", "Snare.wav"}));
  EXPECT_EQ(fs::path(items[0]->Path), dir / "Samples" / "Kick.wav");
  EXPECT_EQ(items[0]->FileLoc, 3664);
  EXPECT_GT(items[0]->FileSize, 0);
  // A record whose path runs past the file ends the list there.
  PutBE(preset, 3664 + 864 + 16 + 968 + 860, 100000);
  WriteImage(m5p, preset);
  EXPECT_EQ(ListOf(m5p.string(), kMachFivePreset).size(), 1u);
}


// A sound-library bank: a 512-byte head ("PluG"; data start and count at 16 and 20, or as 64-bit values at
// 16 and 24), then per sample a 212-byte head (name length at 6, name from 7, channels at 116, bits at 120,
// frames at 144) and its data.
struct BankSample {
  std::string name;
  uint32_t frames, channels;
};
ByteBuffer SoundLibrary(const std::vector<BankSample>& samples, bool wide) {
  ByteBuffer b(512);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>("PluG"[i]);
  PutBE(b, wide ? 20 : 16, 512);
  PutBE(b, wide ? 28 : 20, static_cast<int64_t>(samples.size()));
  for (const BankSample& s : samples) {
    const int64_t at = static_cast<int64_t>(b.size());
    b.resize(static_cast<size_t>(at + 212 + int64_t{s.frames} * s.channels * 2));
    b[at + 6] = static_cast<uint8_t>(s.name.size());
    for (size_t i = 0; i < s.name.size(); ++i) b[at + 7 + static_cast<int64_t>(i)] = static_cast<uint8_t>(s.name[i]);
    PutBE(b, at + 116, s.channels);
    PutBE(b, at + 120, 16);
    PutBE(b, at + 144, s.frames);
  }
  return b;
}

TEST(SoftContainers, MachFiveSoundLibraryIsScannedOnceAndThenReadFromItsCatalogue) {
  ts::ScopedHome home;
  ts::TempDir dir;
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  const std::vector<BankSample> samples = {{"Pad Low", 100, 2}, {"Bell", 30, 1}};
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "64-bit head" : "32-bit head");
    const fs::path bank = dir / (wide ? "Wide.dat" : "Library.dat");
    WriteImage(bank, SoundLibrary(samples, wide));
    SilentStatusSink status;
    const DirectoryList items = ListOf(bank.string(), kMachFiveBank, 0, 0, &status);
    ASSERT_EQ(Names(items), (std::vector<std::string>{"Pad Low", "Bell"}));
    // The scan shows on the status window of the listing's asker, and closes it.
    const std::string file = bank.filename().string();
    EXPECT_EQ(status.texts, (std::vector<std::string>{"Cataloging \"" + file + "\"",
                                                      "Cataloging " + file + "...\r\nFound \"Pad Low\"",
                                                      "Cataloging " + file + "...\r\nFound \"Bell\""}));
    EXPECT_EQ(status.shown, 1);
    EXPECT_FALSE(status.visible);
    EXPECT_EQ(items[0]->FileType, 198);
    EXPECT_EQ(items[0]->FileLocDOUBLE, 512.0);
    EXPECT_EQ(items[0]->FileSize, 400);  // frames x channels x bits / 8
    EXPECT_EQ(items[1]->FileLocDOUBLE, 512.0 + 212 + 400);
    EXPECT_EQ(items[1]->FileSize, 60);
    EXPECT_EQ(machfive::GetPlugSoundIndex(asker, bank.filename().string()), "Pad Low|512|400|Bell|1124|60|");
  }
  // The next listing reads the kept catalogue, not the bank.
  const fs::path bank = dir / "Library.dat";
  ByteBuffer renamed = SoundLibrary({{"Other", 100, 2}}, false);
  WriteImage(bank, renamed);
  EXPECT_EQ(Names(ListOf(bank.string(), kMachFiveBank)), (std::vector<std::string>{"Pad Low", "Bell"}));

  // The probe's listing of the bank shows the same samples.
  const auto r = ts::Probe({"list", (dir / "Wide.dat").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto rows = ts::TsvRows(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  EXPECT_EQ(rows[0][3], "Pad Low");
  EXPECT_EQ(rows[1][3], "Bell");

  // A sample whose data run past the end: the samples before it are listed, and the scan is not kept.
  const fs::path cut = dir / "Cut.dat";
  ByteBuffer image = SoundLibrary(samples, false);
  image.resize(image.size() - 10);
  WriteImage(cut, image);
  EXPECT_EQ(Names(ListOf(cut.string(), kMachFiveBank)), (std::vector<std::string>{"Pad Low"}));
  EXPECT_EQ(machfive::GetPlugSoundIndex(asker, "Cut.dat"), "");
}


// A SampleTank 2 instrument: the header file ("STH", version 2 at 6) and the information file beside it
// (version 2 at 5, the sample count at 136, no regions or entries, so its 40-byte sample headers start at
// 304: channels at 4, rate at 8, length at 12). Each sample is listed with a location that the preview
// reads back to the sample's own data in the wave file.
TEST(SoftContainers, SampleTankInstrumentGivesItsSamples) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ts::TempDir dir;
  ByteBuffer sth(64);
  PutText(sth, 0, "STH");
  sth[6] = 2;
  WriteImage(dir / "Piano.sth", sth);
  ByteBuffer sti(304 + 3 * 40);
  PutText(sti, 0, "I1TS");
  sti[5] = 2;
  PutLE(sti, 136, 3);
  const int64_t lengths[] = {100, 60, 8};
  for (int k = 0; k < 3; ++k) {
    PutLE(sti, 304 + 40 * k + 4, 1);
    PutLE(sti, 304 + 40 * k + 8, 22050);
    PutLE(sti, 304 + 40 * k + 12, lengths[k]);
    PutLE(sti, 304 + 40 * k + 20, -1);
  }
  WriteImage(dir / "Piano.sti", sti);
  ByteBuffer stw(168);
  for (size_t i = 0; i < stw.size(); ++i) stw[static_cast<int64_t>(i)] = static_cast<uint8_t>(i);
  WriteImage(dir / "Piano.stw", stw);

  const DirectoryList items = ListOf((dir / "Piano.sth").string(), ft::kSampleTankInstrument);
  ASSERT_EQ(Names(items), (std::vector<std::string>{"Sample 001", "Sample 002", "Sample 003"}));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(items[k]->FileType, 258);
    EXPECT_EQ(items[k]->FileLoc, 304 + 40 * k + 65536 * k);
    EXPECT_EQ(items[k]->FileSize, lengths[k]);
  }
  PreviewRequest rq;
  rq.path = items[1]->Path;
  rq.type = ft::kSampleTankInstrument;
  rq.location = items[1]->FileLoc;
  PreviewSound sound;
  ASSERT_TRUE(LoadMediaPreview(asker, rq, sound));
  EXPECT_EQ(sound.rate, 22050);
  EXPECT_EQ(sound.pcm.ToString(), stw.Slice(100, 60).ToString()) << "the second sample's data follow the first's";

  // A SampleTank 1 header is not listed.
  sth[6] = 1;
  WriteImage(dir / "Piano.sth", sth);
  EXPECT_TRUE(ListOf((dir / "Piano.sth").string(), ft::kSampleTankInstrument).empty());
}

}  // namespace
