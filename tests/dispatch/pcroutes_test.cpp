// PC files into folders: the routine each (extension, target) pair chooses, the output folder, the file
// collection and its order, and the bulk runner with its summary and cancel.
#include <gtest/gtest.h>

#include <algorithm>

#include "dispatch/bulk.h"
#include "dispatch/pcdevices.h"
#include "dispatch/pcroutes.h"
#include "foundation/filetype_codes.h"
#include "dispatch_fixtures.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/templates.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using namespace dispatchtest;
using testsupport::TempDir;

TEST(PcRoutes, RoutingTable) {
  struct Case {
    const char* ext;
    int32_t target;
    const char* routine;
  };
  const Case cases[] = {
      // Sample targets, ReCycle and ACID.
      {".ak1", ft::kWav, "ExtractAkaiSamples"}, {".akp", ft::kAif, "ExtractAkaiSamples"},
      {".sts", ft::kWav, "ExtractAkaiSamples"}, {".efa", ft::kWav, "ExtractEnsoniqSamples"},
      {".sdk", ft::kWav, "ExtractRolandSamples"}, {".e4b", ft::kWav, "ExtractEOSSamples"},
      {".esi", ft::kWav, "ExtractESiSamples"}, {".sf2", ft::kWav, "ExtractSoundFontSamples"},
      {".k26", ft::kWav, "ExtractKurzweilSamples"}, {".gig", ft::kReCycle, "ExtractGigaSamples"},
      {".bnk", ft::kWav, "ExtractRealitySamples"}, {".wav", ft::kAcidProject, "AddACIDChunk"},
      {".wav", ft::kWav, "SingleSampleConvert"}, {".exs", ft::kWav, ""},
      // Custom functions; the codes without an action do nothing.
      {".wav", 2082, "AddKontaktEnvelopeMods"}, {".wav", 2100, "ListFilesToFileList"},
      {".wav", 2086, "ConnectSampleTankPresets"}, {".wav", 2087, ""}, {".wav", 2096, ""},
      // Giga through the instrument drivers by default.
      {".exs", ft::kGig, "EXStoEXS"},
      // Reaktor map, Pulsar, MESA, Reality, Akai image.
      {".efe", ft::kReaktorMap, "EnsoniqToReaktorMap"}, {".akp", ft::kReaktorMap, "AkaiToReaktorMap"},
      {".sf2", ft::kReaktorMap, ""},
      {".ak3", ft::kPulsarProgram, "WriteAkaiImageFile"}, {".s3p", ft::kStsProgram, "ReadMESAFile"},
      {".ak1", ft::kMesaS3p, "WriteMESAFiles"}, {".sts", ft::kMesaSp, "WriteMESAFiles"},
      {".efa", ft::kRealityPatch, "EnsoniqToReality"}, {".prg", ft::kRealityPatch, "AkaiToReality"},
      {".sf2", ft::kRealityPatch, ""},
      {".prg", ft::kAkaiS1000Image, "ReadMESAFile"}, {".p", ft::kAkaiS1000Image, "ReadPulsar"},
      {".sp", ft::kAkaiS1000Image, ""},
      // Ensoniq, ASR-X.
      {".akp", ft::kEnsoniqEfe, "AkaiToEnsoniq"}, {".e3x", ft::kEnsoniqEfe, "ESiToEnsoniq"},
      {".eos", ft::kEnsoniqEfe, "EOSToEnsoniqPlaceholder"},
      {".sf2", ft::kEnsoniqEfe, "SoundFontToEnsoniq"}, {".aif", ft::kEnsoniqEfe, "WaveToEnsoniq"},
      {".gig", ft::kEnsoniqEfe, ""},
      {".efe", ft::kAsrxSound, "WriteASRXSound"}, {".ak1", ft::kAsrxSound, ""},
      // E-mu ESi with the default preference: nothing.
      {".akp", ft::kEsiBank, ""},
      // The instrument route.
      {".efe", ft::kExs24, "EnsoniqToEXS"}, {".rol", ft::kExs24, "RolandToEXS"}, {".rol", ft::kXv5080, ""},
      {".e4b", ft::kFantom, "EOStoEXS"}, {".e3b", ft::kFantom, "ESitoEXS"}, {".ins", ft::kExs24, "SampleCellToEXS"},
      {".krz", ft::kExs24, "KurzweilToEXS"}, {".p", ft::kAkaiS5000Program, "AkaiToAKP"},
      {".akp", ft::kAkaiS5000Program, "S5000ToEXS"},
      {".akp", ft::kAkaiS1000Image, "S5000ToAkai"}, {".akp", ft::kAkaiS3000Image, "S5000ToAkai"},
      {".akp", ft::kExs24, "S5000ToEXS"},
      {".sts", ft::kExs24, "AkaiToEXS"}, {".ak3", ft::kExs24, "AkaiToEXS"}, {".sf2", ft::kFantom, "SoundFontToEXS"},
      {".sxt", ft::kExs24, "ReasonToEXS"}, {".fxp", ft::kExs24, "HALionToEXS"}, {".kit", ft::kExs24, "BatteryToEXS"},
      {".nkm", ft::kExs24, "KontaktToEXS"}, {".m5p", ft::kExs24, "MachFiveToEXS"}, {".pgm", ft::kExs24, "MPCToEXS"},
      {".art", ft::kExs24, "GigaToEXS"}, {".wav", ft::kTritonInstrument, "SingleSampleConvert"},
      {".s", ft::kTritonInstrument, "SingleSampleConvert"},
      {".uds", ft::kExs24, "UnityToEXS"}, {".sfz", ft::kFantom, "SFZToEXS"},
      {".scg", ft::kExs24, "ShortCircuitToEXS"},
      {".map", ft::kExs24, "ReaktorToEXS"}, {".txt", ft::kExs24, "LM4ToEXS"},
      {".wav", ft::kExs24, "MapSingleSamples"},
      {".zip", ft::kExs24, ""},
      // Program tools.
      {".wav", 2054, "ProcessSampleFiles"}, {".wav", 2097, "ProcessSampleFiles"},
      {".gig", 2076, "ConvertGigaFilesMonoStereo"}, {".fxp", 2078, "FixReferences"},
      {".wav", 2099, "CombineMonoFilesTool"}, {".wav", 2093, ""},
  };
  const PcRouteSettings defaults;
  for (const Case& c : cases)
    EXPECT_EQ(PcFileRoutine(c.ext, c.target, defaults), c.routine) << c.ext << " -> " << c.target;

  PcRouteSettings direct;
  direct.gigaAdvanced = false;
  EXPECT_EQ(PcFileRoutine(".exs", ft::kGig, direct), "EXSToGigasampler");
  EXPECT_EQ(PcFileRoutine(".out", ft::kGig, direct), "RolandToGigsampler");
  EXPECT_EQ(PcFileRoutine(".wav", ft::kGig, direct), "MapSingleSamples");
  PcRouteSettings emu;
  emu.emuPreference = 9;  // low bits 1
  EXPECT_EQ(PcFileRoutine(".akp", ft::kEsiBank, emu), "AkaiToESi");
  EXPECT_EQ(PcFileRoutine(".wav", ft::kEsiBank, emu), "WriteWavsToESiBank");
  EXPECT_EQ(PcFileRoutine(".efe", ft::kEsiBank, emu), "EnsoniqtoESi");
  EXPECT_EQ(PcFileRoutine(".e4b", ft::kEsiBank, emu), "EOSToESi");
  EXPECT_TRUE(HasPcRoutine("EnsoniqtoESi"));
  EXPECT_TRUE(HasPcRoutine("ESiToEnsoniq"));
  EXPECT_TRUE(HasPcRoutine("AkaiToESi"));
  EXPECT_TRUE(HasPcRoutine("AkaiToEnsoniq"));
  EXPECT_TRUE(HasPcRoutine("SoundFontToEnsoniq"));

  EXPECT_TRUE(HasPcRoutine("SingleSampleConvert"));
  EXPECT_TRUE(HasPcRoutine("AddACIDChunk"));
  EXPECT_TRUE(HasPcRoutine("SFZToEXS"));
  EXPECT_EQ(SampleFileRoutine(ft::kEnsoniqEfe, true), "WaveToEnsoniq");
  EXPECT_EQ(SampleFileRoutine(ft::kGig, false), "WAVToGigsampler");
  EXPECT_EQ(SampleFileRoutine(ft::kFantom, true), "MapSingleSamples");
  EXPECT_EQ(SampleFileRoutine(ft::kWav, true), "SingleSampleConvert");
}

// A sample file dropped on a folder with a sample target is converted there (soxi reads the result); an
// ACID target gives the file its loop chunk in place; a source that is not a sample fails and says so.
TEST(PcRoutes, SampleFilesConvertIntoTheDestination) {
  testsupport::ScopedHome home;
  TempDir src, dest;
  MakeSfz(src.path(), "x");
  const std::string wav = (src / "one.wav").string();
  BatchPrompter batch;
  PrompterAsker asker(batch);
  auto translate = [&](const std::string& source, int32_t target) {
    std::vector<std::string> files, catalogue;
    std::unique_ptr<OutputObject> out;
    std::string bank;
    bool single = false;
    return TranslatePCFile(asker, files, source, dest.path().string() + "/", target, "", 0, 0, catalogue,
                           GetFolder(source), out, bank, false, single);
  };
  int32_t result = translate(wav, ft::kAif);
  EXPECT_EQ(result, 2);
  const fs::path aiff = dest / "one.aif";
  ASSERT_TRUE(fs::exists(aiff));
  const testsupport::RunResult info = testsupport::Run({"soxi", "-t", aiff.string()});
  EXPECT_EQ(info.out, "aiff\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-s", aiff.string()}).out, "4410\n");

  EXPECT_NE(translate(wav, ft::kAcidProject), 0);
  EXPECT_NE(testsupport::ReadText(wav).find("acid"), std::string::npos);

  testsupport::WriteText(src / "text.wav", "not a sample");
  EXPECT_EQ(translate((src / "text.wav").string(), ft::kAif), 1);
  EXPECT_FALSE(fs::exists(dest / "text.aif"));
}

// An Akai image dropped with the S5000 target becomes .akp and .wav files; the .akp dropped with the Akai
// image target comes back as an .ak3 volume image holding its program and samples.
TEST(PcRoutes, AkaiImagesAndS5000ProgramsTranslateBothWays) {
  testsupport::ScopedHome home;
  SaveOption("AkaiPreference", "34");
  TempDir src, dest, back;
  const std::string image = (src / "pair.ak3").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", "akp-pair",
                              image})
                .exitCode,
            0);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  auto translate = [&](const std::string& source, const fs::path& to, int32_t target) {
    std::vector<std::string> files{source}, catalogue;
    std::unique_ptr<OutputObject> out;
    std::string bank;
    bool single = false;
    return TranslatePCFile(asker, files, source, to.string() + "/", target, "", 0, 0, catalogue, GetFolder(source), out,
                           bank, false, single);
  };
  ASSERT_EQ(translate(image, dest.path(), ft::kAkaiS5000Program), 2);
  const fs::path akp = dest / "PAIR TWO.akp";
  ASSERT_TRUE(fs::exists(akp));
  EXPECT_TRUE(fs::exists(dest / "AK KICK.wav"));
  ASSERT_EQ(translate(akp.string(), back.path(), ft::kAkaiS3000Image), 2);
  const auto dump = testsupport::Probe({"akai-dump", (back / "PAIR TWO.ak3").string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("AK KICK"), std::string::npos) << dump.out;
}

// The E-mu and Kurzweil rows whose readers now exist run them: samples out of the banks and files, and the
// EOS presets and Kurzweil programs into Fantom objects.
TEST(PcRoutes, EmuAndKurzweilRowsRunTheirReaders) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  struct Row {
    const char* script;
    std::vector<std::string> args;
    const char* file;
    int32_t target;
    const char* routine;
    const char* written;  // a file the run leaves in the destination (recursively)
  } rows[] = {
      {"make_emu.py", {"eos"}, "b.eos", ft::kWav, "ExtractEOSSamples", ".wav"},
      {"make_emu.py", {"e3slots"}, "b.e3b", ft::kWav, "ExtractESiSamples", ".wav"},
      {"make_krz.py", {"file", "pairs"}, "p.krz", ft::kWav, "ExtractKurzweilSamples", "Pad.wav"},
      {"make_krz.py", {"file", "trio"}, "t.krz", ft::kFantom, "KurzweilToEXS", ".svd"},
      {"make_emu.py", {"links"}, "l.eos", ft::kFantom, "EOStoEXS", ".svd"},
      {"make_emu.py", {"esilayers"}, "e.esi", ft::kFantom, "ESitoEXS", ".svd"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    TempDir dest;
    const std::string source = (src / r.file).string();
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / r.script).string()};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    argv.push_back(source);
    ASSERT_EQ(testsupport::Run(argv).exitCode, 0);
    EXPECT_EQ(PcFileRoutine(GetExtension(source), r.target, PcRouteSettings{}), r.routine);
    EXPECT_TRUE(HasPcRoutine(r.routine));
    std::vector<std::string> files, catalogue;
    std::unique_ptr<OutputObject> out;
    std::string bank;
    bool single = false;
    int32_t target = r.target;
    EXPECT_EQ(TranslatePCFile(asker, files, source, dest.path().string() + "/", target, "", 0, 0, catalogue,
                              GetFolder(source), out, bank, false, single),
              2);
    bool found = false;
    for (const auto& e : fs::recursive_directory_iterator(dest.path()))
      found = found || e.path().string().ends_with(r.written);
    EXPECT_TRUE(found);
  }
  // The Fantom writer names its archive; no run reports an error or an unsupported route.
  for (const std::string& q : batch.asked()) {
    EXPECT_EQ(q.find("rror"), std::string::npos) << q;
    EXPECT_NE(q, kNotSupportedText);
  }
}

// A SoundFont dropped on a folder whose target is the Ensoniq instrument: one .efa per preset; asking for
// a translation by instrument (SFPreference 1) is refused and writes nothing.
TEST(PcRoutes, SoundFontPresetsIntoEnsoniqInstruments) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  TempDir src, dest;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string source = (src / "bank.sf2").string();
  testsupport::WriteText(src / "bank.json", R"({"name": "Pads", "samples": [{"name": "S", "frames": 64}],
    "instruments": [{"name": "I", "zones": [{"gens": [[43, [40, 80]]], "sample": 0}]}],
    "presets": [{"name": "Warm", "zones": [{"instrument": 0}]}, {"name": "Cold", "zones": [{"instrument": 0}]}]})");
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (src / "bank.json").string(), source}).exitCode, 0);
  std::vector<std::string> files, catalogue;
  std::unique_ptr<OutputObject> out;
  std::string bank;
  bool single = false;
  for (const char* preference : {"1", "0"}) {
    SaveOption("SFPreference", preference);
    int32_t target = ft::kEnsoniqEfe;
    EXPECT_EQ(TranslatePCFile(asker, files, source, dest.path().string() + "/", target, "", 0, 0, catalogue,
                              GetFolder(source), out, bank, false, single),
              preference[0] == '0' ? 2 : 1);
    EXPECT_EQ(fs::exists(dest / "WARM.efa"), preference[0] == '0') << preference;
    EXPECT_EQ(fs::exists(dest / "COLD.efa"), preference[0] == '0') << preference;
  }
  ASSERT_FALSE(batch.asked().empty());
  EXPECT_NE(batch.asked().front().find(kNotSupportedText), std::string::npos) << batch.asked().front();
  SetTemplateFilePath({});
}

TEST(PcRoutes, OutputFolder) {
  // Relocation with parallel trees repeats the source's folders below the root.
  EXPECT_EQ(PcOutputFolder("/lib/sub/a.akp", "/out/", "/lib/", true, true), "/out/sub");
  EXPECT_EQ(PcOutputFolder("/lib/sub/a.akp", "/out/", "/lib/sub/", true, true), "/out");
  EXPECT_EQ(PcOutputFolder("/lib/sub/a.akp", "/out/", "/lib/", true, false), "/out/");
  EXPECT_EQ(PcOutputFolder("/lib/sub/a.akp", "/out/", "/lib/", false, true), "/out/");
  EXPECT_EQ(PcOutputFolder("/lib/sub/a.akp", "/lib/sub", "/lib/", false, true), "/lib/sub/");
}

TEST(PcRoutes, ExtensionFromContentWhenMissing) {
  TempDir d;
  // A RIFF sfbk head makes a SoundFont.
  std::string head = "RIFF";
  head += std::string("\x20\0\0\0", 4);
  head += "sfbkLIST";
  head += std::string(40, '\0');
  testsupport::WriteText(d / "noext", head);
  EXPECT_EQ(RoutingExtension((d / "noext").string()), ".sf2");
  EXPECT_EQ(RoutingExtension("/x/Kit.SFZ"), ".sfz");
}

void Touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  testsupport::WriteText(p, "x");
}

TEST(BulkFiles, TranslatableOrder) {
  testsupport::ScopedHome home;
  TempDir d;
  for (const char* n : {"a.wav", "b.akm", "c.akp", "d.gig", "e.txt", "F.WAV", "sub/g.sf2", "sub/h.akm"})
    Touch(d / n);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::vector<std::string> files;
  CollectTranslatableFiles(asker, d.path().string(), files);
  // .akm is not among the collected extensions; samples go last in the order found.
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(fs::path(f).lexically_relative(d.path()).string());
  EXPECT_EQ(names, (std::vector<std::string>{"c.akp", "d.gig", "sub/g.sf2", "F.WAV", "a.wav"}));

  std::vector<std::string> list{"/a.wav", "/b.akm", "/c.akp", "/d.gig", "/e.akm", "/f.aif"};
  MoveFilesToEnd(list, {".akm"});
  MoveFilesToEnd(list, {".wav", ".aif"});
  EXPECT_EQ(list, (std::vector<std::string>{"/c.akp", "/d.gig", "/b.akm", "/e.akm", "/a.wav", "/f.aif"}));
}

TEST(BulkFiles, SingleFileAndRecursion) {
  testsupport::ScopedHome home;
  TempDir d;
  Touch(d / "one.sfz");
  Touch(d / "deep" / "two.sfz");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::vector<std::string> files;
  bool single = false;
  CollectBulkFiles(asker, (d / "one.sfz").string(), {".sfz"}, files, single);
  EXPECT_EQ(files, std::vector<std::string>{(d / "one.sfz").string()});
  EXPECT_TRUE(single);

  single = false;
  CollectBulkFiles(asker, d.path().string(), {".sfz"}, files, single);
  EXPECT_EQ(files.size(), 2u);
  EXPECT_FALSE(single);
  SaveOption("RecurseBulk", "0");
  CollectBulkFiles(asker, d.path().string(), {".sfz"}, files, single);
  EXPECT_EQ(files.size(), 1u);
  EXPECT_TRUE(single);

  single = false;
  CollectBulkFiles(asker, d.path().string(), {".exs"}, files, single);
  EXPECT_TRUE(files.empty());
  EXPECT_FALSE(single);
}

size_t SvdCount(const fs::path& root) {
  size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    if (it->path().extension() == ".svd") ++n;
  return n;
}

// No temporary file of a writer is left anywhere below the folder.
bool NoTemporaryFiles(const fs::path& root) {
  for (auto& e : fs::recursive_directory_iterator(root)) {
    const std::string n = e.path().filename().string();
    if (n.find(".tmp") != std::string::npos || n.rfind(".~", 0) == 0) return false;
  }
  return true;
}

TEST(BulkRunner, TranslatesEachFileWithOneSummary) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, card;
  MakeCard(card.path());
  for (const char* n : {"a", "b", "c"}) MakeSfz(src.path(), n);
  testsupport::WriteText(src / "zz.mlt", "not an instrument");
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  std::vector<std::string> files;
  CollectTranslatableFiles(asker, src.path().string(), files);
  ASSERT_EQ(files.size(), 5u);  // three instruments, the MESA multi, then the sample
  prompter.ExpectMessage("Bulk translation finished: 4 of 5 files translated.", kOK);
  BulkSummary summary;
  EXPECT_EQ(RunBulkTranslation(asker, files, ft::kFantom, card.path().string(), src.path().string(), &summary),
            dr::kFinished);
  EXPECT_EQ(summary.translated, 4);  // the sample is mapped into an instrument of its own
  EXPECT_EQ(summary.notTranslated, std::vector<std::string>{(src / "zz.mlt").string()});  // no route for it
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_TRUE(files.empty());
  EXPECT_TRUE(fs::exists(card / "Roland" / "Snd" / "fans.svd"));
}

// A damaged file: its driver reports it and says stop (as a cancel would), so the run ends there with one
// summary that counts it, and the status window is closed.
TEST(BulkRunner, DamagedFileEndsTheRunWithItsSummary) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, card;
  MakeCard(card.path());
  testsupport::WriteText(src / "a_bad.sf2", "RIFF\x10\0\0\0sfbkLIST garbage");
  MakeSfz(src.path(), "b");
  std::vector<std::string> files{(src / "a_bad.sf2").string(), (src / "b.sfz").string()};
  BatchPrompter batch;
  PrompterAsker asker(batch);
  BulkSummary summary;
  EXPECT_EQ(RunBulkTranslation(asker, files, ft::kFantom, card.path().string(), src.path().string(), &summary),
            dr::kFailed);
  EXPECT_EQ(summary.translated, 0);
  EXPECT_EQ(summary.failed, 1);
  ASSERT_FALSE(batch.asked().empty());
  EXPECT_NE(batch.asked().back().find("Bulk translation"), std::string::npos);
  EXPECT_EQ(StatusNestingCount(), 0);
}

// A file of which nothing can be converted (its only region names a sample that is not there): its driver
// says so and goes on, and the summary counts it as failed, not translated, in either order and without
// taking the other file for one.
TEST(BulkRunner, AFileOfWhichNothingIsConvertedCountsAsFailed) {
  for (const bool nothingFirst : {true, false}) {
    SCOPED_TRACE(nothingFirst ? "the empty one first" : "the good one first");
    testsupport::ScopedHome home;
    const FreshDrop freshDrop;
    TempDir src, card;
    MakeCard(card.path());
    MakeSfz(src.path(), "good");
    testsupport::WriteText(src / "nothing.sfz", "<region> sample=not-there.wav lokey=40 hikey=60\n");
    std::vector<std::string> files{(src / "good.sfz").string(), (src / "nothing.sfz").string()};
    if (nothingFirst) std::swap(files[0], files[1]);
    BatchPrompter batch;
    PrompterAsker asker(batch);
    BulkSummary summary;
    EXPECT_EQ(RunBulkTranslation(asker, files, ft::kFantom, card.path().string(), src.path().string(), &summary),
              dr::kFinished);
    EXPECT_EQ(summary.translated, 1);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_TRUE(summary.notTranslated.empty());
    const auto& asked = batch.asked();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                            [](const std::string& q) { return q.find("Nothing was converted") != std::string::npos; }));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Velunor: Bulk translation finished: 1 of 2 files translated.\r\n1 failed.");
    EXPECT_EQ(SvdCount(card.path()), 1u);
  }
}

TEST(BulkRunner, CancelAfterTheFirstFileKeepsItComplete) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, card;
  MakeCard(card.path());
  for (const char* n : {"a", "b", "c"}) MakeSfz(src.path(), n);
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  std::vector<std::string> files;
  CollectBulkFiles(asker, src.path().string(), {".sfz"}, files, *std::make_unique<bool>(false));
  prompter.ExpectMessage("Bulk translation paused", kNo);
  prompter.ExpectMessage("Bulk translation cancelled: 1 of 3 files translated.", kOK);
  BulkSummary summary;
  const int32_t r = RunBulkTranslation(asker, files, ft::kFantom, card.path().string(), src.path().string(), &summary,
                                       [](size_t done) {
                                         if (done == 1) SetCancelFlag(true);
                                       });
  EXPECT_EQ(r, dr::kCancelled);
  EXPECT_EQ(summary.translated, 1);
  EXPECT_TRUE(summary.cancelled);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_TRUE(NoTemporaryFiles(card.path()));
  EXPECT_EQ(SvdCount(card.path()), 1u);
}

// The files below a folder, by name (after a stopped translation into a card, only the card's sound file,
// which its output object sets up when it is made: no sample, no temporary file).
std::vector<std::string> CardFiles(const fs::path& card) {
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(card))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  return names;
}

// The Cancel button pressed inside a translation, answered No: the bulk run ends there as cancelled, with
// its summary, nothing written for the file and the status window closed. Pressed in an SFZ driver's zone
// loop (after its sample step's status level closed), and while an EXS24 instrument's samples are pooled for
// its direct .gig conversion.
TEST(BulkRunner, CancelInsideATranslationEndsTheRunAsCancelled) {
  struct Row {
    const char* what;
    int32_t target;
    const char* words;  // the status text after which Cancel is pressed, at that window event
    int event;
    std::vector<std::string> left;  // the files below the destination afterwards
  };
  for (const Row& row : {Row{"SFZ into the Fantom", ft::kFantom, "Translating \"a\"", 2, {"fans.svd"}},
                         Row{"EXS24 into .gig", ft::kGig, "\r\nConverting ", 1, {}}}) {
    SCOPED_TRACE(row.what);
    testsupport::ScopedHome home;
    const FreshDrop freshDrop;
    TempDir src, dest;
    std::vector<std::string> files;
    if (row.target == ft::kFantom) {
      MakeCard(dest.path());
      for (const char* n : {"a", "b"}) MakeSfz(src.path(), n);
      files = {(src / "a.sfz").string(), (src / "b.sfz").string()};
    } else {
      SaveOption("GigaAdvancedConversion", "0");  // the direct conversion
      const auto made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_exs.py").string(), "kit",
                                          (src / "kit.exs").string(), src.path().string()});
      ASSERT_EQ(made.exitCode, 0) << made.err;
      files = {(src / "kit.exs").string()};
    }
    const size_t count = files.size();
    ScriptedPrompter prompter;
    CancelAtStatus sink(row.words, row.event);
    prompter.ExpectMessage("Bulk translation paused", kNo);
    prompter.ExpectMessage("Bulk translation cancelled: 0 of " + std::to_string(count) + " files translated.", kOK);
    BulkSummary summary;
    int32_t r = 0;
    {
      prompter.SetStatusSink(&sink);
      PrompterAsker asker(prompter);
      r = RunBulkTranslation(asker, files, row.target, dest.path().string(), src.path().string(), &summary);
    }
    EXPECT_TRUE(sink.pressed);
    EXPECT_EQ(r, dr::kCancelled);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.translated, 0);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_TRUE(summary.notTranslated.empty());
    EXPECT_EQ(prompter.remaining(), 0u);
    EXPECT_EQ(StatusNestingCount(), 0);
    EXPECT_EQ(CardFiles(dest.path()), row.left);
  }
}

// The same Cancel in a file dropped on a Fantom card: the drop fails (as at a cancel from below), with no
// other question and no sample written.
TEST(PcFileDrop, CancelInsideADriverFailsTheDrop) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, card;
  MakeCard(card.path());
  MakeSfz(src.path(), "a");
  ScriptedPrompter prompter;
  CancelAtStatus sink("Translating \"a\"", 2);  // after the sample step's status level closed
  prompter.ExpectList("Translate into which format?", ChooserIndexOf(".sfz", ft::kFantom));
  prompter.ExpectMessage("Bulk translation paused", kNo);
  CDirectory source, dest;
  source.Path = src.path().string();
  dest.Path = card.path().string();
  dest.FileType = ft::kFantom;
  std::string tree = (src / "a.sfz").string(), text = "a.sfz";
  bool single = true;
  uint8_t r = 0;
  {
    prompter.SetStatusSink(&sink);
    PrompterAsker asker(prompter);
    r = TDistributor(asker, source, dest, tree, text, single);
  }
  EXPECT_TRUE(sink.pressed);
  EXPECT_EQ(r, dr::kFailed);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_EQ(StatusNestingCount(), 0);
  EXPECT_EQ(CardFiles(card.path()), std::vector<std::string>{"fans.svd"});
}

TEST(BulkRunner, FolderDropOnAFolderRunsTheBulkHook) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, card;
  MakeCard(card.path());
  for (const char* n : {"a", "b"}) MakeSfz(src.path(), n);
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  const std::vector<int32_t> offered = OfferedTargetTypes("", true);
  const auto at = std::find(offered.begin(), offered.end(), ft::kFantom);
  ASSERT_NE(at, offered.end());
  prompter.ExpectList("Translate into which format?", static_cast<int>(at - offered.begin()));
  prompter.ExpectMessage("Bulk translation finished: 3 of 3 files translated.", kOK);
  CDirectory source, dest;
  source.Path = src.path().parent_path().string();
  dest.Path = card.path().string();
  dest.FileType = ft::kFantom;
  std::string tree = src.path().string(), text = src.path().filename().string();
  bool single = true;
  EXPECT_EQ(TDistributor(asker, source, dest, tree, text, single), dr::kFinished);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_TRUE(State().BatchFolder.empty());
  EXPECT_TRUE(fs::exists(card / "Roland" / "Snd" / "fans.svd"));
}

TEST(PcDevices, ObjectKindsForSampleTransfers) {
  EXPECT_EQ(SmdiObjectKind(".akp", 1), ft::kAkaiS1000Image);
  EXPECT_EQ(SmdiObjectKind(".efa", 1), ft::kEnsoniqEfe);
  EXPECT_EQ(SmdiObjectKind(".e3b", 1), ft::kE3Bank);
  EXPECT_EQ(SmdiObjectKind(".k25", 1), ft::kKurzweilKrz);
  EXPECT_EQ(SmdiObjectKind(".xyz", ft::kEsiBank), ft::kEsiBank);
}

TEST(PcDevices, VirtualDrivesNodeAsksForTheDriveItself) {
  testsupport::ScopedHome home;
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  prompter.ExpectMessage("Please initiate any translations by dropping onto the Virtual Drive itself.", kOK);
  CDirectory dest;
  dest.FileType = ft::kVirtualDriveGroup;
  EXPECT_EQ(PcFileOntoDevice(asker, "/x/a.sfz", "Virtual Drives\\", dest, 0, true), dr::kFinished);
  EXPECT_EQ(prompter.remaining(), 0u);
}

}  // namespace
