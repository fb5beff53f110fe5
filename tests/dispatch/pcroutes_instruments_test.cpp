// PC files of the Ensoniq and S-700 families dropped on a Fantom destination reach their translation
// drivers: each row of the table runs the route and finds zones at the output object.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dispatch/pcroutes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/templates.h"
#include "roland/s700_fixture.h"
#include "support/test_support.h"
#include "translate/driver_recorder.h"
#include "translate/ensoniq_instruments.h"

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;

namespace {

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
  {
    s700test::Disk d = s700test::BlankDisk(disk);
    s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
    d.Save(disk);
  }
  const fs::path rol = src / "patch.rol";
  testsupport::WriteBytes(rol, s700test::ReadObjectImage(disk, 62, s700test::kPatRec).vec());

  struct Row {
    fs::path source;
    size_t zones, objects;
  };
  for (const Row& row : {Row{efe, 2, 1}, Row{rol, 2, 1}}) {
    SCOPED_TRACE(row.source.string());
    drivertest::ScopedRecorder rec;
    BatchPrompter batch;
    ScopedPrompter scope(batch);
    std::vector<std::string> files, catalogue;
    std::unique_ptr<OutputObject> out;
    std::string bank;
    bool single = false;
    int32_t target = 305;
    EXPECT_EQ(TranslatePCFile(files, row.source.string(), dest.path().string() + "/", target, "", 0, 0, catalogue,
                              GetFolder(row.source.string()), out, bank, false, single),
              2);
    EXPECT_EQ(rec.log.zones.size(), row.zones);
    EXPECT_EQ(rec.log.returned.size(), row.objects);
  }
}

}  // namespace
