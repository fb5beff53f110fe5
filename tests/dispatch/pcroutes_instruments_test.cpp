// PC files of the Ensoniq, S-700 and Akai families dropped on a Fantom destination reach their translation
// drivers: each row of the table runs the route and finds zones at the output object (an Akai volume image,
// an S5000 program with its sample beside it, an MPC program file).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dispatch/bulk.h"
#include "foundation/filetype_codes.h"
#include "dispatch/pcroutes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/templates.h"
#include "roland/s700_fixture.h"
#include "support/kontakt_instrument.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/akp_builder.h"
#include "translate/driver_recorder.h"
#include "translate/ensoniq_instruments.h"

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;

namespace {

// One PC file dropped on a Fantom folder, every question answered with its default.
int32_t DropOnFantom(const fs::path& source, const fs::path& dest) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::vector<std::string> files, catalogue;
  std::unique_ptr<OutputObject> out;
  std::string bank;
  bool single = true;
  int32_t target = ft::kFantom;
  // The test's writer, and the sample search the dispatcher hands its drivers.
  DriverServices services = testsupport::Drivers(asker);
  services.search = ProgramSampleSearch();
  return TranslatePCFile(asker, services, files, source.string(), dest.string() + "/", target, "", 0, 0, catalogue,
                         GetFolder(source.string()), out, bank, false, single);
}

TEST(PcRoutes, InstrumentFilesReachTheirDrivers) {
  testsupport::ScopedHome home;
  testsupport::TempDir src, dest;
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  const fs::path efe = src / "piano.efe";
  ByteBuffer piano = ensoniqtest::Instrument("PIANO", {"WAVE 1", "WAVE 2"});
  piano[556] = 1, piano[558] = 0, piano[560] = 0, piano[562] = 0;  // patch select 0 alone plays layer 0
  testsupport::WriteBytes(efe, piano.vec());
  SetTemplateFilePath({});
  const fs::path disk = src / "disk.img";
  BatchPrompter diskPrompter;
  {
    s700test::Disk d = s700test::BlankDisk(diskPrompter, disk);
    s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
    d.Save(disk);
  }
  const fs::path rol = src / "patch.rol";
  testsupport::WriteBytes(rol, s700test::ReadObjectImage(diskPrompter, disk, 62, s700test::kPatRec).vec());
  const fs::path ak3 = src / "CHANNELS.ak3";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", "channels",
                              ak3.string()}).exitCode,
            0);
  ASSERT_EQ(testsupport::Run({"sox", "-r", "44100", "-n", "-c", "1", "-b", "16", (src / "TONE.wav").string(), "synth",
                              "300s", "sine", "440"}).exitCode,
            0);
  const fs::path akp = src / "PIANO.akp";
  testsupport::WriteBytes(akp, akptest::MakeAkp({{"TONE"}, {"TONE"}}).bytes.vec());
  // An MPC program of one sample (TONE, beside it) on notes 36 and 37: 8-byte note records from 35 on.
  ByteBuffer pgm(34 + 17 + 3 + 64 * 8);
  PutLE(pgm, 2, 1, 2);
  for (size_t i = 0; i < 16; ++i) pgm[4 + i] = static_cast<uint8_t>(i < 4 ? "TONE"[i] : ' ');
  pgm[34 + 17 + 2] = 8;
  pgm[34 + 17 + 3 + 8 * 1 + 1] = 1, pgm[34 + 17 + 3 + 8 * 2 + 1] = 1;
  const fs::path mpc = src / "KIT.pgm";
  testsupport::WriteBytes(mpc, pgm.vec());

  struct Row {
    fs::path source;
    size_t zones, objects;
  };
  for (const Row& row : {Row{efe, 2, 1}, Row{rol, 2, 1}, Row{ak3, 5, 4}, Row{akp, 2, 1}, Row{mpc, 1, 1}}) {
    SCOPED_TRACE(row.source.string());
    drivertest::ScopedRecorder rec;
    EXPECT_EQ(DropOnFantom(row.source, dest.path()), 2);
    EXPECT_EQ(rec.log.zones.size(), row.zones);
    EXPECT_EQ(rec.log.returned.size(), row.objects);
  }
}

}  // namespace

namespace {

// Drum kits and Kontakt instruments dropped on a Fantom destination reach their drivers; a sample that is
// not where the kit says is found by the sample search the dispatcher hands them (in a folder beside the
// kit); Kontakt multis are refused with the not-supported message.
TEST(PcRoutes, KitsAndKontaktInstrumentsReachTheirDrivers) {
  testsupport::ScopedHome home;
  testsupport::TempDir src, dest;
  fs::create_directories(src / "moved");
  wavfixture::WriteWav(src / "moved" / "kick.wav", 200);
  testsupport::WriteText(src / "drums.kit", "<BatteryKit><SampleSlot index=\"0\" lowKey=\"36\" highKey=\"36\">"
                                            "<Sample file=\"Kicks\\kick.wav\" lowVelo=\"0\" highVelo=\"127\"/>"
                                            "</SampleSlot></BatteryKit>");
  testsupport::WriteText(src / "lm4.txt", "k,0,0,36,0,moved\\kick.wav,0,127,36,37,0,0,0,0,0\r\n");
  testsupport::WriteText(src / "inst.xml", kontaktfixture::Instrument(
                                               "I", {kontaktfixture::PlainGroup(0)},
                                               {kontaktfixture::Zone(0, "moved\\kick.wav", 36, 40, 0, 127, 36)}));
  const auto packed = testsupport::Run({"python3", (testsupport::FixturesDir() / "durnix_kontakt.py").string(), "write",
                                        (src / "inst.nki").string(), (src / "inst.xml").string(), "7FA89012", "le"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  fs::copy_file(src / "inst.nki", src / "multi.nkm");
  struct Row {
    fs::path source;
    int32_t result;
    size_t zones;
  };
  for (const Row& row : {Row{src / "drums.kit", 2, 1}, Row{src / "lm4.txt", 2, 1}, Row{src / "inst.nki", 2, 1},
                         Row{src / "multi.nkm", 1, 0}}) {
    SCOPED_TRACE(row.source.string());
    drivertest::ScopedRecorder rec;
    EXPECT_EQ(DropOnFantom(row.source, dest.path()), row.result);
    ASSERT_EQ(rec.log.zones.size(), row.zones);
    if (row.zones) {
      // The zone plays the Fantom copy of the sample the search found.
      const auto entry = static_cast<size_t>(rec.log.zones[0].wInfo.SampleNum);
      EXPECT_EQ(rec.log.waves.Get(entry, 0), (src / "moved" / "kick.wav").string());
      EXPECT_EQ(rec.log.zones[0].SampleFileName, rec.log.waves.Get(entry, 3));
    }
  }
}

}  // namespace
