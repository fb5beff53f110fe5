// Routes whose routines the dispatcher reaches directly: each row of the PC-file table runs TranslatePCFile
// on a small fixture and finds what its routine writes; a single sample takes each of its sample routes;
// the list tools run over the whole list; objects of the Ensoniq, E-mu, Kurzweil and Roland families
// dropped on an Akai partition become programs of a new volume there (listed by akaiextract), and dropped
// on an E-mu folder for EOS they reach the instrument driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "directory/media_walks.h"
#include "converters/ensoniq_bulk.h"
#include "dispatch/custom_functions.h"
#include "dispatch/distributor.h"
#include "dispatch/hwroutes.h"
#include "dispatch/pcdevices.h"
#include "dispatch/pcroutes.h"
#include "dispatch/popup_commands.h"
#include "formats/akai/akai_bulk.h"
#include "formats/akai/pulsar.h"
#include "foundation/filetype_codes.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "roland/s700_fixture.h"
#include "samples/fileio.h"
#include "support/test_support.h"
#include "translate/akp_builder.h"
#include "translate/bulk_routes.h"
#include "translate/ensoniq_instruments.h"
#include "support/services_fixture.h"
#include "dispatch_fixtures.h"

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;

namespace {

void Fixture(const std::vector<std::string>& args) {
  std::vector<std::string> cmd{"python3", (testsupport::FixturesDir() / args.front()).string()};
  cmd.insert(cmd.end(), args.begin() + 1, args.end());
  const auto r = testsupport::Run(cmd);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

void Sox(const fs::path& wav, const std::string& length) {
  ASSERT_EQ(testsupport::Run({"sox", "-r", "44100", "-n", "-c", "1", "-b", "16", wav.string(), "synth", length, "sine",
                              "440"}).exitCode,
            0);
}

// Files below folder whose extension is ext (lower case).
size_t Count(const fs::path& folder, const std::string& ext) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    std::string x = e.path().extension().string();
    std::transform(x.begin(), x.end(), x.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    n += e.is_regular_file() && x == ext;
  }
  return n;
}

std::string AkaiListing(const fs::path& disk, const fs::path& scratch) {
  return testsupport::Run({"akaiextract", disk.string(), (scratch / "never").string()}, "n\n").out;
}

bool AskedFor(const BatchPrompter& p, const std::string& fragment) {
  for (const std::string& m : p.asked())
    if (m.find(fragment) != std::string::npos) return true;
  return false;
}

struct Sources {
  testsupport::TempDir dir;
  fs::path ak3, p, akp, efe, esi, eos, krz, rol, rex, wav, unrouted;

  Sources() {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    ak3 = dir / "CHANNELS.ak3";
    Fixture({"make_akai.py", "image", "channels", ak3.string()});
    // The volume's programs as Pulsar files in a folder of their own.
    const fs::path pulsar = dir / "pulsar";
    fs::create_directories(pulsar);
    BatchPrompter batch;
    PrompterAsker targets(batch);
    EXPECT_EQ(akai::WritePulsarFiles(targets, pulsar.string() + "/", sfio::LoadWhole(ak3.string())), 2);
    for (const auto& e : fs::directory_iterator(pulsar))
      if (e.path().extension() == ".p" && p.empty()) p = e.path();
    Sox(dir / "TONE.wav", "300s");
    akp = dir / "PIANO.akp";
    testsupport::WriteBytes(akp, akptest::MakeAkp({{"TONE"}, {"TONE"}}).bytes.vec());
    efe = dir / "piano.efe";
    ByteBuffer piano = ensoniqtest::Instrument("PIANO", {"WAVE 1", "WAVE 2"});
    testsupport::WriteBytes(efe, piano.vec());
    esi = dir / "bank.esi";
    Fixture({"make_emu.py", "esi", esi.string()});
    eos = dir / "bank.eos";
    Fixture({"make_emu.py", "eos", eos.string()});
    krz = dir / "piano.krz";
    Fixture({"make_krz.py", "file", "piano", krz.string()});
    const fs::path disk = dir / "s700.img";
    BatchPrompter diskPrompter;
    {
      s700test::Disk d = s700test::BlankDisk(diskPrompter, disk);
      s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
      d.Save(disk);
    }
    rol = dir / "patch.rol";
    testsupport::WriteBytes(rol, s700test::ReadObjectImage(diskPrompter, disk, 62, s700test::kPatRec).vec());
    rex = dir / "loop.rex";
    Fixture({"make_recycle.py", rex.string()});
    wav = dir / "kick.wav";
    Sox(wav, "2000s");
    unrouted = dir / "bank.bnk";  // a kind that no device route takes
    testsupport::WriteText(unrouted, "not a bank");
    SetTemplateFilePath({});
  }
};

Sources& Src() {
  static Sources s;
  return s;
}

// One PC file into dest with the target; every question answered with its default.
int32_t Translate(const fs::path& source, const fs::path& dest, int32_t target, BatchPrompter& batch) {
  PrompterAsker asker(batch);
  std::vector<std::string> files{source.string()}, catalogue;
  std::unique_ptr<OutputObject> out;
  std::string bank;
  bool single = false;
  int32_t t = target;
  return TranslatePCFile(asker, files, source.string(), dest.string() + "/", t, "", 0, 0, catalogue,
                         GetFolder(source.string()), out, bank, false, single);
}

TEST(WiredPcRoutes, EachRowReachesItsRoutine) {
  testsupport::ScopedHome home;
  Sources& s = Src();
  struct Row {
    std::string what;
    fs::path source;
    int32_t target;
    bool gigaAdvanced;
    int32_t emuPreference;
    std::string ext;  // written into the destination
  };
  const std::vector<Row> rows = {
      {"Akai volume samples", s.ak3, ft::kWav, true, 12, ".wav"},
      {"Pulsar program samples", s.p, ft::kWav, true, 12, ".wav"},
      {"S5000 program samples", s.akp, ft::kWav, true, 12, ".wav"},
      {"Ensoniq samples", s.efe, ft::kWav, true, 12, ".wav"},
      {"S-700 samples", s.rol, ft::kWav, true, 12, ".wav"},
      {"Akai volume straight into .gig", s.ak3, ft::kGig, false, 12, ".gig"},
      {"Pulsar program straight into .gig", s.p, ft::kGig, false, 12, ".gig"},
      {"Ensoniq instrument straight into .gig", s.efe, ft::kGig, false, 12, ".gig"},
      {"ESi bank straight into .gig", s.esi, ft::kGig, false, 12, ".gig"},
      {"Kurzweil file straight into .gig", s.krz, ft::kGig, false, 12, ".gig"},
      {"S-700 object straight into .gig", s.rol, ft::kGig, false, 12, ".gig"},
      {"ReCycle loop straight into .gig", s.rex, ft::kGig, false, 12, ".gig"},
      {"Pulsar program into an Ensoniq instrument", s.p, ft::kEnsoniqEfe, true, 12, ".efa"},
      {"S5000 program into an Ensoniq instrument", s.akp, ft::kEnsoniqEfe, true, 12, ".efa"},
      {"Pulsar program into an ESi bank", s.p, ft::kEsiBank, true, 9, ".esi"},
      {"WAV into an Ensoniq instrument", s.wav, ft::kEnsoniqEfe, true, 12, ".efe"},
      {"Ensoniq instrument into an ASR-X sound", s.efe, ft::kAsrxSound, true, 12, ".sou"},
      {"Akai volume into MESA programs", s.ak3, ft::kMesaS3p, true, 12, ".s3p"},
      {"S5000 program into a Reaktor map", s.akp, ft::kReaktorMap, true, 12, ".map"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::TempDir dest;
    SaveOption("GigaAdvancedConversion", row.gigaAdvanced ? "1" : "0");
    SaveOption("EmuPreference", std::to_string(row.emuPreference));
    BatchPrompter batch;
    EXPECT_EQ(Translate(row.source, dest.path(), row.target, batch), 2);
    EXPECT_FALSE(AskedFor(batch, kNotSupportedText));
    EXPECT_GE(Count(dest.path(), row.ext), 1u);
  }
  SaveOption("GigaAdvancedConversion", "1");
  SaveOption("EmuPreference", "12");
}

// Readers that write beside their source, drivers over files another row wrote, and the EOS placeholder.
TEST(WiredPcRoutes, ChainedRows) {
  testsupport::ScopedHome home;
  Sources& s = Src();
  testsupport::TempDir work;
  // A Pulsar program saved as an Akai image beside itself.
  const fs::path p = work / "prog.p";
  fs::copy_file(s.p, p);
  for (const auto& e : fs::directory_iterator(s.p.parent_path()))
    if (e.path().extension() == ".s") fs::copy_file(e.path(), work / e.path().filename());
  {
    BatchPrompter batch;
    EXPECT_EQ(Translate(p, work.path(), ft::kAkaiS1000Image, batch), 2);
    EXPECT_EQ(Count(work.path(), ".ak1") + Count(work.path(), ".ak3"), 1u);
  }
  // MESA programs made from the volume, then one of them as Pulsar files and as an image beside it.
  const fs::path mesa = work / "mesa";
  fs::create_directories(mesa);
  {
    BatchPrompter batch;
    ASSERT_EQ(Translate(s.ak3, mesa, ft::kMesaS3p, batch), 2);
  }
  fs::path s3p;
  for (const auto& e : fs::directory_iterator(mesa))
    if (e.path().extension() == ".s3p" && s3p.empty()) s3p = e.path();
  ASSERT_FALSE(s3p.empty());
  for (int32_t target : {ft::kPulsarProgram, ft::kAkaiS1000Image}) {
    SCOPED_TRACE(target);
    BatchPrompter batch;
    EXPECT_EQ(Translate(s3p, mesa, target, batch), 2);
    EXPECT_FALSE(AskedFor(batch, kNotSupportedText));
  }
  EXPECT_GE(Count(mesa, ".p"), 1u);
  EXPECT_GE(Count(mesa, ".ak1") + Count(mesa, ".ak3"), 1u);
  // A .gig another row made, through the Giga driver into an Akai image.
  const fs::path gig = work / "gig";
  fs::create_directories(gig);
  SaveOption("GigaAdvancedConversion", "0");
  {
    BatchPrompter batch;
    ASSERT_EQ(Translate(s.efe, gig, ft::kGig, batch), 2);
  }
  SaveOption("GigaAdvancedConversion", "1");
  fs::path made;
  for (const auto& e : fs::directory_iterator(gig))
    if (e.path().extension() == ".gig") made = e.path();
  ASSERT_FALSE(made.empty());
  const fs::path akai = work / "akai";
  fs::create_directories(akai);
  {
    BatchPrompter batch;
    EXPECT_EQ(Translate(made, akai, ft::kAkaiS1000Image, batch), 2);
    EXPECT_GE(Count(akai, ".ak1"), 1u);
  }
  // SoundFont banks into ESi banks: the work-in-progress routine says so and fails the drop.
  {
    SaveOption("EmuPreference", "3");
    const fs::path sf2 = work / "bank.sf2";
    testsupport::WriteText(sf2, "RIFF");
    BatchPrompter batch;
    EXPECT_EQ(Translate(sf2, work.path(), ft::kEsiBank, batch), 1);
    EXPECT_TRUE(AskedFor(batch, "Translation work in progress"));
    SaveOption("EmuPreference", "12");
  }
  // EOS banks into Ensoniq instruments: the placeholder fails the drop (its message is for single items).
  {
    BatchPrompter batch;
    EXPECT_EQ(Translate(s.eos, work.path(), ft::kEnsoniqEfe, batch), 1);
    EXPECT_FALSE(AskedFor(batch, kNotSupportedText));
  }
}

TEST(WiredPcRoutes, SingleSampleTakesEachSampleRoute) {
  testsupport::ScopedHome home;
  Sources& s = Src();
  struct Row {
    int32_t target;
    bool gigaAdvanced;
    std::string ext;
  };
  for (const Row& row :
       {Row{ft::kAif, true, ".aif"}, Row{ft::kEnsoniqEfe, true, ".efe"}, Row{ft::kGig, false, ".gig"}}) {
    SCOPED_TRACE(row.target);
    EXPECT_TRUE(HasPcRoutine(SampleFileRoutine(row.target, row.gigaAdvanced)));
    testsupport::TempDir dest;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    std::vector<std::string> files{s.wav.string()};
    bool single = false;
    EXPECT_EQ(RunSampleFileRoutine(asker, row.target, row.gigaAdvanced, files, dest.path().string() + "/", 0, single),
              2);
    EXPECT_EQ(Count(dest.path(), row.ext), 1u);
    EXPECT_EQ(files.size(), 1u) << "the caller's list is kept";
  }
}

// The reference, bank-name and loop-end tools take the whole list; their menu commands have a writer.
TEST(WiredPcRoutes, ListToolsRunOverTheWholeList) {
  testsupport::ScopedHome home;
  for (const char* name : {"mnuFixReferences_Click", "mnuFixReferencesREPLACE_Click", "mnuAddAfterLoopData_Click"}) {
    SCOPED_TRACE(name);
    const MenuCommand* command = FindMenuCommand(name);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(IsFileListJob(command->code));
    EXPECT_TRUE(CommandHasWriter(*command, {}));
  }
  // Two E-mu bank files behind their name blocks lose the blocks in one run.
  testsupport::TempDir dir;
  uintmax_t bankSize = 0;
  for (const char* stem : {"one", "two"}) {
    const fs::path bank = dir / (std::string(stem) + ".esi");
    Fixture({"make_emu.py", "esi", bank.string()});
    ByteBuffer image = sfio::LoadWhole(bank.string());
    bankSize = image.size();
    InsertNameBlock(image, stem);
    testsupport::WriteBytes(bank, image.vec());
  }
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::vector<std::string> files{(dir / "one.esi").string(), (dir / "two.esi").string()}, catalogue;
  std::unique_ptr<OutputObject> out;
  std::string bank;
  bool single = false;
  int32_t code = kToolRenameEmuBanks;
  EXPECT_EQ(TranslatePCFile(asker, files, files.front(), dir.path().string() + "/", code, "", 0, 0, catalogue,
                            dir.path().string() + "/", out, bank, false, single),
            2);
  EXPECT_TRUE(files.empty());
  size_t banks = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    ++banks;
    EXPECT_EQ(fs::file_size(e.path()), bankSize) << e.path();
  }
  EXPECT_EQ(banks, 2u);
}

// A whole Akai disk into a target that an output object writes goes volume by volume through the driver.
TEST(WiredPcRoutes, AkaiDiskIntoAnOutputObjectTarget) {
  testsupport::ScopedHome home;
  const testsupport::ScopedTranslateServices programServices;
  testsupport::TempDir dir;
  const fs::path disk = dir / "akai.img";
  Fixture({"make_akai.py", "disk", "bulk", disk.string()});
  BatchPrompter batch;
  std::string dest = (dir / "xv").string();
  const std::string device = "{" + disk.string() + "}";
  PrompterAsker asker(batch);
  EXPECT_EQ(akai::BulkTranslateAkai(BuildBulkRoutes(ProgramDriverServices(asker)).akai, asker, device, dest, device,
                                    ft::kXv5080),
            2);
  EXPECT_FALSE(AskedFor(batch, "not supported"));
  EXPECT_GE(Count(dir / "xv", ".svd"), 1u);
}

// PC files dropped on an Ensoniq disk: each row writes entries into a blank volume's root; a file of no
// Ensoniq row refuses with the message and writes nothing.
TEST(WiredDeviceRoutes, PcFilesOntoAnEnsoniqDisk) {
  testsupport::ScopedHome home;
  Sources& s = Src();
  struct Row {
    fs::path source;
    uint8_t result;
    bool written;
  };
  for (const Row& row : {Row{s.efe, dr::kFinished, true}, Row{s.ak3, dr::kFinished, true},
                         Row{s.akp, dr::kFinished, true}, Row{s.esi, dr::kFinished, true},
                         Row{s.wav, dr::kFinished, true}, Row{s.krz, dr::kFailed, false}}) {
    SCOPED_TRACE(row.source.filename().string());
    testsupport::TempDir dir;
    const std::string img = (dir / "sounds.img").string();
    testsupport::WriteBytes(img, std::vector<uint8_t>(16384 * 512, 0));
    ASSERT_EQ(testsupport::Probe({"format", img, "ensoniq", "--label", "SOUNDS"}).exitCode, 0);
    const auto entries = [&] {
      CDirectory root;
      root.Path = "{" + img + "}";
      BatchPrompter batch;
      PrompterAsker asker(batch);
      return WalkEnsoniqDisk(asker, root, img).size();
    };
    const size_t before = entries();
    CDirectory dest;
    dest.Path = "{" + img + "}\\";
    dest.FileType = ft::kEnsoniqDevice;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    EXPECT_EQ(PcFileOntoDevice(asker, row.source.string(), dest.Path, dest, 12, false), row.result);
    EXPECT_EQ(AskedFor(batch, kNotSupportedText), !row.written);
    EXPECT_EQ(entries() > before, row.written);
  }
}

// PC files dropped on an Akai partition (a new volume named after the file) or volume: the listing of a
// reader written apart grows; a file of no row refuses with the message and writes nothing.
TEST(WiredDeviceRoutes, PcFilesOntoAnAkaiDisk) {
  testsupport::ScopedHome home;
  Sources& s = Src();
  struct Row {
    fs::path source;
    std::string place;
    bool written;
  };
  for (const Row& row : {Row{s.ak3, "Partition A", true}, Row{s.efe, "Partition A", true},
                         Row{s.akp, "Partition A", true}, Row{s.wav, "Partition A", true},
                         Row{s.krz, "Partition A\\DRUMS", true}, Row{s.p, "Partition A\\DRUMS", true},
                         Row{s.unrouted, "Partition A", false}}) {
    SCOPED_TRACE(row.source.filename().string() + " onto " + row.place);
    testsupport::TempDir dir;
    const fs::path disk = dir / "akai.img";
    Fixture({"make_akai.py", "disk", "bulk", disk.string()});
    const std::string before = AkaiListing(disk, dir.path());
    CDirectory dest;
    dest.Path = "{" + disk.string() + "}\\" + row.place + "\\";
    BatchPrompter batch;
    PrompterAsker asker(batch);
    EXPECT_EQ(PcFileOntoDevice(asker, row.source.string(), dest.Path, dest, 10, false),
              row.written ? dr::kFinished : dr::kFailed);
    EXPECT_EQ(AskedFor(batch, kNotSupportedText), !row.written);
    const std::string after = AkaiListing(disk, dir.path());
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n') > std::count(before.begin(), before.end(), '\n'),
              row.written)
        << after;
  }
}

// The Cancel button pressed inside the driver that maps a sample file dropped on an Akai partition, answered
// No: the drop fails as at a cancel from below, without the question whether to go on with the next file.
TEST(WiredDeviceRoutes, CancelInsideADriverOntoAnAkaiDiskEndsTheDrop) {
  testsupport::ScopedHome home;
  Sources& s = Src();
  testsupport::TempDir dir;
  const fs::path disk = dir / "akai.img";
  Fixture({"make_akai.py", "disk", "bulk", disk.string()});
  CDirectory dest;
  dest.Path = "{" + disk.string() + "}\\Partition A\\";
  ScriptedPrompter prompter;
  dispatchtest::CancelAtStatus sink("Translating \"kick\"", 2);  // after the sample step's status level closed
  prompter.ExpectMessage("Bulk translation paused", kNo);
  uint8_t r = 0;
  {
    prompter.SetStatusSink(&sink);
    PrompterAsker asker(prompter);
    r = PcFileOntoDevice(asker, s.wav.string(), dest.Path, dest, 10, false);
  }
  EXPECT_TRUE(sink.pressed);
  EXPECT_EQ(r, dr::kFailed);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_EQ(StatusNestingCount(), 0);
}

// The banks of an E-mu disk as a reader written apart counts them (it also checks the FAT and directories).
size_t EmuBanks(const std::string& img, std::string* listing = nullptr) {
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "check_emu.py").string(), img});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  if (listing) *listing = r.out;
  size_t n = 0;
  for (size_t at = r.out.find("\"number\""); at != std::string::npos; at = r.out.find("\"number\"", at + 1)) ++n;
  return n;
}

// PC bank files dropped on an E-mu disk are written as banks by the E-mu preference, or refused with the
// preference's message; a file of no row refuses with the not-supported message.
TEST(WiredDeviceRoutes, PcBankFilesOntoAnEmuDisk) {
  testsupport::ScopedHome home;
  Sources& s = Src();
  struct Row {
    fs::path source;
    std::string preference;
    uint8_t result;
    bool written;
    std::string message;
  };
  // An .em1 file: a text line in front of the bank, the bank number in its "B.nnn-" name.
  const fs::path em1 = s.dir / "B.012-Strings.em1";
  {
    ByteBuffer bytes = ByteBuffer::FromString("Emulator bank dump\n");
    bytes.append(sfio::LoadWhole(s.esi.string()));
    testsupport::WriteBytes(em1, bytes.vec());
  }
  for (const Row& row : {Row{s.esi, "12", dr::kFinished, true, ""}, Row{s.eos, "12", dr::kFinished, true, ""},
                         Row{em1, "12", dr::kFinished, true, ""},
                         Row{s.eos, "1", dr::kNothingDone, false, "EOS banks to Emulator E3 format"},
                         Row{s.unrouted, "12", dr::kFailed, false, kNotSupportedText}}) {
    SCOPED_TRACE(row.source.filename().string() + " with " + row.preference);
    testsupport::TempDir dir;
    const std::string img = (dir / "emu.img").string();
    Fixture({"make_emu.py", "disk", img});
    const size_t before = EmuBanks(img);
    SaveOption("EmuPreference", row.preference);
    CDirectory dest;
    dest.Path = "{" + img + "}\\";
    BatchPrompter batch;
    PrompterAsker asker(batch);
    EXPECT_EQ(PcFileOntoDevice(asker, row.source.string(), dest.Path, dest, 11, false), row.result);
    EXPECT_TRUE(row.message.empty() || AskedFor(batch, row.message)) << row.message;
    std::string listing;
    EXPECT_EQ(EmuBanks(img, &listing) > before, row.written);
    if (row.source == em1) {
      EXPECT_NE(listing.find("\"number\": 12"), std::string::npos) << listing;
    }
  }
  SaveOption("EmuPreference", "12");
}

// ---- Sampler objects onto Akai partitions and E-mu folders ----------------------------------------------

// The objects as the family readers hand them over: E-mu and Kurzweil files behind their name blocks.
struct Objects {
  ByteBuffer bank, krz, rol, efe;
  Objects() {
    Sources& s = Src();
    bank = sfio::LoadWhole(s.esi.string());
    InsertNameBlock(bank, "BANK");
    krz = sfio::LoadWhole(s.krz.string());
    InsertNameBlock(krz, "piano.krz");
    rol = sfio::LoadWhole(s.rol.string());
    efe = sfio::LoadWhole(s.efe.string());
  }
};

TEST(WiredHardwareRoutes, ObjectsOntoAnAkaiPartitionBecomeANewVolume) {
  testsupport::ScopedHome home;
  RestoreHardwareCallees();
  const HardwareCallees& c = Callees();
  const Objects o;
  struct Row {
    std::string what;
    std::function<int32_t(Asker& asker, const std::string& dest)> run;
  };
  const std::vector<Row> rows = {
      {"Ensoniq instrument", [&](Asker& a, const std::string& d) { return c.ensoniqToAkai(a, d, o.efe); }},
      {"ESi bank", [&](Asker& a, const std::string& d) { return c.emuToAkai(a, d, o.bank, false); }},
      {"Kurzweil file", [&](Asker& a, const std::string& d) { return c.kurzweilToAkai(a, d, o.krz, 0); }},
      {"S-700 patch", [&](Asker& a, const std::string& d) { return c.rolandToAkai(a, d, o.rol); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::TempDir dir;
    const fs::path disk = dir / "akai.img";
    Fixture({"make_akai.py", "disk", "bulk", disk.string()});
    const std::string before = AkaiListing(disk, dir.path());
    BatchPrompter batch;
    PrompterAsker asker(batch);
    EXPECT_EQ(row.run(asker, "{" + disk.string() + "}\\Partition A\\"), 2);
    EXPECT_TRUE(batch.asked().empty()) << batch.asked().front();
    const std::string after = AkaiListing(disk, dir.path());
    EXPECT_GT(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n')) << after;
    EXPECT_NE(after.find("Number of key groups"), std::string::npos) << after;
  }
}

TEST(WiredHardwareRoutes, EosDestinationsReachTheInstrumentDriver) {
  testsupport::ScopedHome home;
  RestoreHardwareCallees();
  const HardwareCallees& c = Callees();
  const Objects o;
  const std::vector<std::function<int32_t(Asker& asker)>> rows = {
      [&](Asker& a) { return c.ensoniqToEos(a, "{/none.img}\\Folder\\", o.efe); },
      [&](Asker& a) { return c.kurzweilToEos(a, "{/none.img}\\Folder\\", o.krz, 0); },
      [&](Asker& a) { return c.rolandToEos(a, "{/none.img}\\Folder\\", o.rol); },
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    BatchPrompter batch;
    PrompterAsker asker(batch);
    EXPECT_NE(rows[i](asker), 2);
    // The driver itself answers: the EOS bank has no writer in the output object.
    EXPECT_TRUE(AskedFor(batch, "no writer for that target")) << (batch.asked().empty() ? "" : batch.asked().front());
  }
}

}  // namespace

namespace {

// An Ensoniq directory onto an Akai partition: each directory, a sub-directory too, becomes the volume of
// its name, made when missing and reused when it exists, holding the programs of its instruments.
TEST(WiredDeviceRoutes, AnEnsoniqDirectoryOntoAnAkaiPartition) {
  testsupport::ScopedHome home;
  const testsupport::ScopedTranslateServices programServices;
  Callees();
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  testsupport::TempDir dir;
  Fixture({"make_ensoniq.py", "build", (dir / "src").string()});
  const std::string vol = (dir / "src" / "vol.img").string();
  const fs::path disk = dir / "akai.img";
  Fixture({"make_akai.py", "disk", "bulk", disk.string()});
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string dest = "{" + disk.string() + "}\\Partition C\\SET";
  ASSERT_EQ(
      Callees().ensoniqDirectory(asker, "{" + vol + "}", "{" + vol + "}\\SET", ensoniq::kFamilyAkai, dest, {32}), 2);
  const std::string listing = AkaiListing(disk, dir.path());
  const std::string c = listing.substr(listing.find("Partition C"));
  const size_t set = c.find("'SET'"), sub = c.find("'SUB'");
  ASSERT_NE(set, std::string::npos) << c;
  ASSERT_NE(sub, std::string::npos) << c;
  const std::string first = c.substr(set, sub - set), second = c.substr(sub);
  EXPECT_NE(first.find("Program 0 (0) 'CHOIR"), std::string::npos) << first;
  // The five drums (each instrument is named DRUM) as five programs, their names made unique.
  size_t programs = 0;
  for (size_t at = second.find("Program "); at != std::string::npos; at = second.find("Program ", at + 1)) ++programs;
  EXPECT_EQ(programs, 5u) << second;
  EXPECT_NE(second.find("Program 0 (0) 'DRUM'"), std::string::npos) << second;
  // Again: the volumes are reused, none is added.
  ASSERT_EQ(
      Callees().ensoniqDirectory(asker, "{" + vol + "}", "{" + vol + "}\\SET", ensoniq::kFamilyAkai, dest, {32}), 2);
  const std::string again = AkaiListing(disk, dir.path());
  const std::string c2 = again.substr(again.find("Partition C"));
  size_t volumes = 0;
  for (size_t at = c2.find("[start="); at != std::string::npos; at = c2.find("[start=", at + 1))
    volumes += c2.substr(at, 40).find("type=1]") != std::string::npos;
  EXPECT_EQ(volumes, 3u) << c2;  // the empty volume the disk had, SET and SUB
  SetTemplateFilePath({});
}

}  // namespace
