// A format that only this test knows, added the way a new format folder adds itself: a row of the type
// table and a zone reader, nothing in the dispatcher, the directory or the drivers. Its files are listed
// like any other, their zones read, and translated through the dispatcher by the generic zone driver; the
// written files are read back by the readers in tests/support and tests/fixtures.
//
// The format: a text file (".vzt"), one zone a line: sample file name, low key, high key, root key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "directory/cdirectory.h"
#include "directory/item_paths.h"
#include "directory/listing.h"
#include "dispatch/distributor.h"
#include "dispatch/pcroutes.h"
#include "foundation/filetypes.h"
#include "foundation/format_table.h"
#include "foundation/identify.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/templates.h"
#include "model/zone_readers.h"
#include "support/svd_reader.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/driver_registry.h"
#include "zones/driver_output.h"
#include "support/services_fixture.h"
#include "foundation/question.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;
namespace ts = testsupport;

constexpr int32_t kZoneText = 9088;  // a code no table holds

int32_t ReadZoneText(const ZoneSource& source, std::vector<CKontaktStruct>& zones) {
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

// The format's registrations, for the life of the object.
struct ZoneTextFormat {
  static FileTypeInfo Info() {
    FileTypeInfo info;
    info.code = kZoneText;
    info.constName = "kZoneText";
    info.name = "Zone text";
    info.extension = ".vzt";
    info.kind = TypeKind::kInstrument;
    info.caps = kCapRead | kCapSource;
    return info;
  }
  ScopedFileType type = RegisterFileTypeForTest(Info());
  TypeRegistry<ZoneReaderFn>::Scoped reader{ZoneReaders(), kZoneText, ReadZoneText};
};

struct Zone {
  int lo, hi, root;
  bool operator<(const Zone& o) const { return std::tie(lo, hi, root) < std::tie(o.lo, o.hi, o.root); }
  bool operator==(const Zone& o) const = default;
};
const std::set<Zone> kZones = {{36, 59, 48}, {60, 84, 72}};

// A folder with the instrument and its two samples.
fs::path WriteInstrument(const fs::path& folder) {
  wavfixture::WriteWav(folder / "Low.wav", 400, true);
  wavfixture::WriteWav(folder / "High.wav", 300, false);
  const fs::path file = folder / "kit.vzt";
  std::ofstream(file) << "Low.wav 36 59 48\nHigh.wav 60 84 72\n";
  return file;
}

std::vector<fs::path> FilesEndingIn(const fs::path& folder, const std::string& ending) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().string().ends_with(ending)) out.push_back(e.path());
  return out;
}

int32_t Translate(const fs::path& source, const fs::path& dest, int32_t target) {
  std::vector<std::string> files, catalogue;
  std::unique_ptr<OutputObject> out;
  std::string bank;
  bool single = false;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  return TranslatePCFile(asker, files, source.string(), dest.string() + "/", target, "", 0, 0, catalogue,
                         GetFolder(source.string()), out, bank, false, single);
}

class PluginFormat : public ::testing::Test {
 protected:
  PluginFormat() {
    SetTemplateFilePath(ts::BinDir() / "sampler.dat");
  }
  ~PluginFormat() override { SetTemplateFilePath({}); }
  ts::ScopedHome home;
  ts::TempDir src, dest;
  BatchPrompter batch;
  ts::ScopedTranslateServices programServices;
};

TEST_F(PluginFormat, ListedByItsRowAndReadByItsZoneReader) {
  PrompterAsker asker(batch);
  const fs::path file = WriteInstrument(src.path());
  const ZoneTextFormat format;
  EXPECT_EQ(GetFileType(file.string()), kZoneText);

  // The folder's listing as the tree and the probe's list make it, and the printed path given back.
  const ResolvedItem folder = ResolveItemPath(asker, src.path().string());
  const DirectoryList children = TreeChildrenOfNode(asker, *folder.node, nullptr);
  const std::vector<std::string> printed = PrintedChildPaths(asker, folder.printed, *folder.node, children, false);
  std::string kitPath;
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i] && children[i]->FileType == kZoneText) kitPath = printed[i];
  ASSERT_FALSE(kitPath.empty()) << "the .vzt file is not listed with its code";
  const ResolvedItem kit = ResolveItemPath(asker, kitPath);
  EXPECT_EQ(kit.node->FileType, kZoneText);

  const ZoneReaderFn* reader = FindZoneReader(kZoneText);
  ASSERT_NE(reader, nullptr);
  std::vector<CKontaktStruct> zones;
  EXPECT_EQ((*reader)(ZoneSource{kitPath, nullptr, kZoneText}, zones), 2);
  std::set<Zone> read;
  for (const CKontaktStruct& z : zones) read.insert({z.wInfo.LoKey, z.wInfo.HiKey, z.wInfo.RootKey});
  EXPECT_EQ(read, kZones);
}

// Into the XV-5080: one patch whose key map gives each zone's keys to a partial of its own (partial 0 is
// none), and each partial plays its sample so that the zone's root key sounds at the sample's pitch.
TEST_F(PluginFormat, TranslatedIntoXv5080ByTheGenericZoneDriver) {
  const fs::path file = WriteInstrument(src.path());
  const ZoneTextFormat format;
  EXPECT_EQ(PcFileRoutine(".vzt", ft::kXv5080, ReadPcRouteSettings()), "ZoneReaderToEXS");
  EXPECT_TRUE(HasPcRoutine("ZoneReaderToEXS"));
  ASSERT_EQ(Translate(file, dest.path(), ft::kXv5080), 2);
  for (const std::string& q : batch.asked()) EXPECT_EQ(q.find(kNotSupportedText), std::string::npos) << q;

  const std::vector<fs::path> svd = FilesEndingIn(dest.path(), ".svd");
  ASSERT_EQ(svd.size(), 1u);
  const ts::SvdFields patch(svd[0], {"model", "patch.0.key."});
  EXPECT_EQ(patch.Text("model"), "xv5080");
  std::map<int, std::set<int>> keysOfPartial;  // partial -> MIDI notes
  for (int k = 0; k < 88; ++k)
    if (const int partial = patch.Int("patch.0.key." + std::to_string(k) + ".partial"); partial != 0)
      keysOfPartial[partial].insert(k + 21);

  const std::vector<fs::path> svp = FilesEndingIn(dest.path(), ".svp");
  ASSERT_EQ(svp.size(), 1u);
  const ts::SvdFields params(svp[0], {"sm.", "pt."});
  std::set<Zone> written;
  for (const auto& [partial, notes] : keysOfPartial) {
    const std::string slot = "pt." + std::to_string(partial) + ".slot.0.";
    const int sample = params.Int(slot + "sample");
    const int root = params.Int("sm." + std::to_string(sample + 1) + ".root") - params.Int(slot + "coarse");
    EXPECT_EQ(int(notes.size()), *notes.rbegin() - *notes.begin() + 1) << "partial " << partial << " has gaps";
    written.insert({*notes.begin(), *notes.rbegin(), root});
  }
  EXPECT_EQ(written, kZones);
  EXPECT_EQ(FilesEndingIn(dest.path(), ".wav").size(), 2u);
  for (const fs::path& wav : FilesEndingIn(dest.path(), ".wav")) EXPECT_EQ(ts::RiffFaults(wav), "") << wav;
}

// Into the Fantom: one patch whose tone spans the zones, over a multisample that gives each zone's keys
// to the zone's sample.
TEST_F(PluginFormat, TranslatedIntoFantomByTheGenericZoneDriver) {
  const fs::path file = WriteInstrument(src.path());
  const ZoneTextFormat format;
  ASSERT_EQ(Translate(file, dest.path(), ft::kFantom), 2);

  const std::vector<fs::path> svd = FilesEndingIn(dest.path(), ".svd");
  ASSERT_EQ(svd.size(), 1u);
  const ts::SvdFields fields(svd[0], {"model", "patch.0.", "ms.0.key."});
  EXPECT_EQ(fields.Text("model"), "fantom");
  EXPECT_EQ(fields.Int("patch.0.tone.0.switch"), 1);
  EXPECT_EQ(fields.Int("patch.0.tone.0.lowKey"), 36);
  EXPECT_EQ(fields.Int("patch.0.tone.0.highKey"), 84);
  std::map<int, std::set<int>> keysOfSample;
  for (int k = 0; k < 128; ++k)
    if (const int sample = fields.Int("ms.0.key." + std::to_string(k) + ".left"); sample != 0)
      keysOfSample[sample].insert(k);
  std::set<std::pair<int, int>> ranges;
  for (const auto& [sample, notes] : keysOfSample) {
    EXPECT_EQ(int(notes.size()), *notes.rbegin() - *notes.begin() + 1) << "sample " << sample << " has gaps";
    ranges.insert({*notes.begin(), *notes.rbegin()});
  }
  EXPECT_EQ(ranges, (std::set<std::pair<int, int>>{{36, 59}, {60, 84}}));
  EXPECT_EQ(FilesEndingIn(dest.path(), ".wav").size(), 2u);
  for (const fs::path& wav : FilesEndingIn(dest.path(), ".wav")) EXPECT_EQ(ts::RiffFaults(wav), "") << wav;
}

// Without its registrations the type is unknown again and nothing routes it; and no type of the generated
// table goes by the registered road, so theirs stays the route tables'.
TEST_F(PluginFormat, OnlyTypesTheTablesDoNotRouteTakeTheRegisteredRoad) {
  const fs::path file = WriteInstrument(src.path());
  {
    const ZoneTextFormat format;
    EXPECT_EQ(PcFileRoutine(".vzt", ft::kFantom, ReadPcRouteSettings()), "ZoneReaderToEXS");
  }
  EXPECT_EQ(FindZoneReader(kZoneText), nullptr);
  EXPECT_NE(GetFileType(file.string()), kZoneText);
  EXPECT_EQ(PcFileRoutine(".vzt", ft::kFantom, ReadPcRouteSettings()), "");
  EXPECT_EQ(Translate(file, dest.path(), ft::kFantom), 0);
  EXPECT_TRUE(FilesEndingIn(dest.path(), ".svd").empty());

  const ZoneTextFormat format;
  for (const FileTypeInfo& info : AllFileTypes()) {
    if (info.extension.empty()) continue;
    for (int32_t target : {ft::kFantom, ft::kXv5080, ft::kExs24, ft::kGig, ft::kAkaiS5000Program}) {
      const std::string routine = PcFileRoutine(std::string(info.extension), target, ReadPcRouteSettings());
      EXPECT_NE(routine, "ZoneReaderToEXS") << info.extension << " to " << target;
    }
  }
}

}  // namespace
