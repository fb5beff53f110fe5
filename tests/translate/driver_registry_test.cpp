// The driver registry: every file driver of this folder is found by its source type and by the routine name
// its route gives, wired to that driver; a second driver for a type or a routine is refused, and a test's
// driver goes with its scope.
#include <gtest/gtest.h>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "translate/driver_frame.h"
#include "translate/driver_registry.h"
#include "translate/drivers.h"
#include "translate/services.h"

namespace {

using namespace velunor;

using FileDriver = int32_t (*)(const std::string&, std::string&, std::vector<std::string>&, int32_t&, int32_t, void*,
                               std::unique_ptr<OutputObject>&, bool&);

TEST(DriverRegistry, EveryFileDriverIsFoundByItsTypeAndRoutine) {
  InstallProgramServices();
  const struct {
    int32_t type;
    const char* routine;
    FileDriver driver;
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
    const FileDriver* wired = byType->run.target<FileDriver>();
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
  InstallProgramServices();
  constexpr int32_t kTestType = 9001;
  auto run = [](const std::string&, std::string&, std::vector<std::string>&, int32_t&, int32_t, void*,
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

}  // namespace
