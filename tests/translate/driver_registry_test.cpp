// The driver registry: every file driver of this folder is found by its source type and by the routine name
// its route gives, wired to that driver; a second driver for a type or a routine is refused, and a test's
// driver goes with its scope. A type with a zone reader and no driver goes through the generic zone driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver_recorder.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "model/zone_readers.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/driver_frame.h"
#include "translate/driver_registry.h"
#include "translate/drivers.h"
#include "support/services_fixture.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;
namespace ts = testsupport;

using DriverPointer = velunor::FileDriver*;

TEST(DriverRegistry, EveryFileDriverIsFoundByItsTypeAndRoutine) {
  const testsupport::ScopedTranslateServices programServices;
  const struct {
    int32_t type;
    const char* routine;
    DriverPointer driver;
  } kRows[] = {
      {ft::kExs24, "EXStoEXS", EXStoEXS},
      {ft::kSfz, "SFZToEXS", SFZToEXS},
      {ft::kUnityDs1Bank, "UnityToEXS", UnityToEXS},
      {ft::kReasonPatch, "ReasonToEXS", ReasonToEXS},
      {ft::kHalionProgram, "HALionToEXS", HALionToEXS},
      {ft::kMachFive, "MachFiveToEXS", MachFiveToEXS},
      {ft::kShortCircuitGroup, "ShortCircuitToEXS", ShortCircuitToEXS},
      {ft::kReaktorMap, "ReaktorToEXS", ReaktorToEXS},
      {ft::kKontaktInstrument, "KontaktToEXS", KontaktToEXS},
      {ft::kBatteryKit, "BatteryToEXS", BatteryToEXS},
      {ft::kVstSamplesText, "LM4ToEXS", LM4ToEXS},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.routine);
    const DriverEntry* byType = FindDriver(row.type);
    ASSERT_NE(byType, nullptr);
    EXPECT_EQ(byType->routine, row.routine);
    const DriverPointer* wired = byType->run.target<DriverPointer>();
    ASSERT_NE(wired, nullptr);
    EXPECT_EQ(*wired, row.driver);
    const DriverEntry* byRoutine = FindDriverByRoutine(row.routine);
    ASSERT_NE(byRoutine, nullptr);
    EXPECT_EQ(byRoutine->sourceType, row.type);
  }
  EXPECT_EQ(RegisteredDriverTypes().size(), std::size(kRows));
  EXPECT_EQ(FindDriverByRoutine("GigaToEXS"), nullptr);  // not of the file-driver signature
}

TEST(DriverRegistry, ASecondDriverForATypeOrRoutineIsRefused) {
  const testsupport::ScopedTranslateServices programServices;
  constexpr int32_t kTestType = 9001;
  auto run = [](const DriverServices&, const std::string&, std::string&, std::vector<std::string>&, int32_t&, int32_t, SampleCatalogue*,
                std::unique_ptr<OutputObject>&, bool&) { return kDriverDone; };
  {
    const ScopedDriver scoped(kTestType, "TestToEXS", run);
    ASSERT_NE(FindDriver(kTestType), nullptr);
    EXPECT_THROW(RegisterDriver(kTestType, "OtherToEXS", run), Error);
    EXPECT_THROW(RegisterDriver(kTestType + 1, "TestToEXS", run), Error);
    EXPECT_EQ(FindDriver(kTestType + 1), nullptr);  // the refused one left nothing behind
    EXPECT_THROW(RegisterDriver(ft::kExs24, "TestToEXS2", run), Error);
    EXPECT_EQ(FindDriver(ft::kExs24)->routine, "EXStoEXS");
  }
  EXPECT_EQ(FindDriver(kTestType), nullptr);
  EXPECT_EQ(FindDriverByRoutine("TestToEXS"), nullptr);
}

// A text format of one zone per line: the sample (beside the file), the low and high key and the root key.
int32_t ReadZoneLines(const ZoneSource& source, std::vector<CKontaktStruct>& zones) {
  std::ifstream in(source.path);
  std::string sample;
  int32_t lo = 0, hi = 0, root = 0, count = 0;
  while (in >> sample >> lo >> hi >> root) {
    CKontaktStruct zone;
    zone.SampleFileName = sample;
    zone.wInfo.LoKey = lo;
    zone.wInfo.HiKey = hi;
    zone.wInfo.RootKey = root;
    zones.push_back(zone);
    ++count;
  }
  return count;
}

// Runs the driver on one zone list into a new folder, with a prompter that fails the test at any question.
int32_t RunOnZoneList(const DriverEntry& driver, const DriverServices& services, const fs::path& zones,
                      const fs::path& destFolder, int32_t target) {
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  std::unique_ptr<OutputObject> out;
  std::string dest = destFolder.string();
  fs::create_directories(dest);
  std::vector<std::string> selection{zones.string()};
  int32_t location = -1;
  bool show = false;
  return driver.run(services.For(asker), zones.string(), dest, selection, location, target, nullptr, out, show);
}

TEST(DriverRegistry, ATypeWithOnlyAZoneReaderGoesThroughTheGenericDriver) {
  const ts::ScopedHome home;
  const ts::TempDir dir;
  constexpr int32_t kTestType = 9002;
  const testsupport::ScopedTranslateServices programServices;
  EXPECT_EQ(FindDriver(kTestType), nullptr);  // neither a driver nor a zone reader
  const TypeRegistry<ZoneReaderFn>::Scoped reader(ZoneReaders(), kTestType, ReadZoneLines);
  const DriverEntry* driver = FindDriver(kTestType);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->routine, "ZoneReaderToEXS");

  wavfixture::WriteWav(dir / "Low.wav", 400, true);
  const fs::path zones = dir / "kit.zl";
  std::ofstream(zones) << "Low.wav 36 47 40\nMissing.wav 48 59 50\n";
  drivertest::ScopedRecorder rec;
  EXPECT_EQ(RunOnZoneList(*driver, testsupport::ServicesInScope(), zones, dir / "out", ft::kFantom), kDriverDone);

  // The zone whose sample is missing is left out; the other keeps its reader's keys and takes the sample's
  // header (rate, channels, the loop of its smpl chunk).
  ASSERT_EQ(rec.log.zones.size(), 1u);
  const CKontaktStruct& zone = rec.log.zones[0];
  EXPECT_EQ(zone.wInfo.LoKey, 36);
  EXPECT_EQ(zone.wInfo.HiKey, 47);
  EXPECT_EQ(zone.wInfo.RootKey, 40);
  EXPECT_EQ(zone.wInfo.SampleRate, 44100);
  EXPECT_EQ(zone.wInfo.Channels, 1);
  EXPECT_EQ(zone.wInfo.numLoops, 1);
  EXPECT_GE(zone.wInfo.SampleNum, 0);
  EXPECT_EQ(rec.log.returned, (std::vector<std::string>{"kit"}));
}

// A target that only the run's writer knows: the drivers take its objects from that writer.
TEST(DriverRegistry, TheRunsWriterMakesTheObjectsOfATargetItWrites) {
  const ts::ScopedHome home;
  const ts::TempDir dir;
  constexpr int32_t kTestType = 9003, kTestTarget = 9004;
  const testsupport::ScopedTranslateServices programServices;
  EXPECT_FALSE(TargetHasWriter(testsupport::ServicesInScope().writer, kTestTarget));
  const TypeRegistry<ZoneReaderFn>::Scoped reader(ZoneReaders(), kTestType, ReadZoneLines);
  wavfixture::WriteWav(dir / "Low.wav", 400);
  const fs::path zones = dir / "kit.zl";
  std::ofstream(zones) << "Low.wav 36 47 40\n";
  drivertest::ZoneRecorder::Log log;
  DriverServices services = testsupport::ServicesInScope();
  services.writer.create = [&log](velunor::Asker&) { return std::make_unique<drivertest::TypedRecorder>(log); };
  services.writer.writes = [](int32_t t) { return t == kTestTarget; };
  EXPECT_TRUE(TargetHasWriter(services.writer, kTestTarget));
  EXPECT_EQ(RunOnZoneList(*FindDriver(kTestType), services, zones, dir / "out", kTestTarget), kDriverDone);
  ASSERT_EQ(log.zones.size(), 1u);
  EXPECT_EQ(log.zones[0].wInfo.HiKey, 47);
  EXPECT_EQ(log.returned, (std::vector<std::string>{"kit"}));
}

}  // namespace
