// The own popup items: the Convert As states against the conversion table, the blocks and their order for
// each kind of item, the SampleTank region items, the version names in the captions, and the popup
// dispatch's mapping of ids onto commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "dispatch/popup_commands.h"
#include "dispatch/popup_items.h"
#include "foundation/filetype_codes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "zones/driver_output.h"
#include "support/services_fixture.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;

// The target ids of the table's 49 columns, and the rows used below, copied from the table.
constexpr int32_t kColumns[49] = {1140, 1102, 1103, 1105, 1106, 1108, 1112, 1131, 1119, 1118, 1147, 1141, 1139,
                                  1117, 1128, 1125, 1110, 1148, 1132, 1109, 1124, 1104, 1123, 1142, 1143, 1144,
                                  1129, 1135, 1136, 1151, 1150, 1152, 1153, 1120, 1121, 1116, 1157, 1156, 1155,
                                  1126, 1127, 1133, 1115, 1113, 1114, 1145, 1146, 1134, 1100};
constexpr const char* kWavRow = "1111110101 1121001110 1111110110 0001000100 110011101";
constexpr int32_t kHeaders[] = {1101, 1107, 1111, 1122, 1130, 1138, 1149, 1154};

// 1 enabled, 0 grayed, 2 absent, for a table row (MV-8000 is never offered).
std::map<int32_t, int> Expected(const std::string& digits) {
  std::map<int32_t, int> out;
  size_t n = 0;
  for (char c : digits)
    if (c != ' ') {
      out[kColumns[n]] = c - '0';
      ++n;
    }
  out[1134] = 0;
  out[1137] = 0;  // no column: grayed for every file
  return out;
}

const PopupItem* ConvertAs(const PopupMenu& popup) { return FindPopupItem(popup, 1099); }

// The state of every Convert As entry that is not a header: 1 enabled, 0 grayed, 2 absent.
std::map<int32_t, int> States(const PopupMenu& popup) {
  std::map<int32_t, int> out;
  std::set<int32_t> headers(std::begin(kHeaders), std::end(kHeaders));
  for (int32_t id = 1100; id <= 1157; ++id) {
    if (headers.count(id)) continue;
    const PopupItem* item = FindPopupItem(ConvertAs(popup)->children, id);
    out[id] = item ? (item->grayed ? 0 : 1) : 2;
  }
  return out;
}

PopupMenu Popup(const std::string& path, const std::string& node = {}) {
  PopupMenu popup;
  PopupItem open, props;
  open.caption = "Open";
  props.caption = "P&roperties";
  popup = {open, props};
  AddOwnMenuItems(popup, PopupContext{path, node, false});
  return popup;
}

std::vector<std::string> Captions(const PopupMenu& popup) {
  std::vector<std::string> out;
  for (const PopupItem& i : popup) out.push_back(i.kind == PopupItem::Kind::Separator ? "-" : i.caption);
  return out;
}

TEST(OwnPopup, WaveOffersGraysAndHidesAsTheTableSays) {
  testsupport::ScopedHome home;
  const PopupMenu popup = Popup("/nowhere/kick.wav");
  std::map<int32_t, int> expected = Expected(kWavRow);
  EXPECT_EQ(States(popup), expected);
  // A header is enabled when one of its entries is, else grayed; never left out.
  const PopupItem* single = FindPopupItem(ConvertAs(popup)->children, 1138);
  ASSERT_NE(single, nullptr);
  EXPECT_FALSE(single->grayed);
  EXPECT_EQ(FindPopupItem(single->children, 1139), nullptr) << "its own format is left out";
  const PopupItem* unity = FindPopupItem(ConvertAs(popup)->children, 1149);
  ASSERT_NE(unity, nullptr);
  EXPECT_TRUE(unity->grayed);
}

TEST(OwnPopup, OtherExtensionsOfferOnlyTheFallbackTargets) {
  testsupport::ScopedHome home;
  for (const char* name : {"/x/readme.xyz", "/x/noextension", "/x/LOUD.WAVX"}) {
    const std::map<int32_t, int> states = States(Popup(name));
    std::set<int32_t> offered;
    for (const auto& [id, s] : states) {
      EXPECT_NE(s, 2) << name << " " << id << ": the fallback row hides nothing";
      if (s == 1) offered.insert(id);
    }
    EXPECT_EQ(offered, (std::set<int32_t>{1131, 1114, 1145, 1146, 1100})) << name;
  }
  // A Unity file shows its group grayed over an empty submenu.
  const PopupMenu uty = Popup("/x/song.uty");
  const PopupItem* unity = FindPopupItem(ConvertAs(uty)->children, 1149);
  ASSERT_NE(unity, nullptr);
  EXPECT_TRUE(unity->grayed);
  EXPECT_TRUE(unity->children.empty());
}

TEST(OwnPopup, FolderEnablesEveryTarget) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "drums.wav");  // a folder, whatever its name
  const PopupMenu popup = Popup((dir / "drums.wav").string());
  for (const auto& [id, s] : States(popup)) EXPECT_EQ(s, 1) << id;
  for (int32_t h : kHeaders) EXPECT_FALSE(FindPopupItem(ConvertAs(popup)->children, h)->grayed) << h;
  EXPECT_EQ(FindPopupItem(popup, 1097), nullptr);
  EXPECT_NE(FindPopupItem(popup, 600), nullptr) << "the full tools, not the sample-file form";
}

TEST(OwnPopup, BlocksStandAbovePropertiesInOrder) {
  testsupport::ScopedHome home;
  const std::vector<std::string> nki = {"Open", "Program Tools", "Sample Tools", "Giga Utilities",
                                        "SampleTank Utilties", "-", "&Convert As...", "-", "Audition", "-",
                                        "P&roperties"};
  EXPECT_EQ(Captions(Popup("/x/piano.nki")), nki);
  EXPECT_EQ(Captions(Popup("/x/kick.wav")),
            (std::vector<std::string>{"Open", "Sample Tools", "&Convert As...", "-", "P&roperties"}));
  EXPECT_EQ(Captions(Popup("/x/strings.gig")),
            (std::vector<std::string>{"Open", "Edit w/Giga Editor", "Insert Giga", "E&xtract Giga", "Giga Utilities",
                                      "-", "&Convert As...", "-", "P&roperties"}));
  // The sample-file form of Sample Tools.
  const PopupMenu wav = Popup("/x/kick.wav");
  const PopupItem* tools = FindPopupItem(wav, 500);
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->children.size(), 3u);
  EXPECT_TRUE(tools->children[0].grayed);
  EXPECT_EQ(tools->children[2].caption, "Add Data After Loop");
  // Without "P&roperties" the items go above the last item; an empty menu gets them appended in order.
  PopupMenu noProps(1);
  noProps[0].caption = "Rename";
  AddOwnMenuItems(noProps, PopupContext{"/x/kick.wav", {}, false});
  EXPECT_EQ(Captions(noProps), (std::vector<std::string>{"Sample Tools", "&Convert As...", "-", "Rename"}));
  PopupMenu empty;
  AddOwnMenuItems(empty, PopupContext{"/x/kick.wav", {}, false});
  EXPECT_EQ(Captions(empty), (std::vector<std::string>{"Sample Tools", "&Convert As...", "-"}));
  // The developer items.
  PopupMenu dev;
  AddOwnMenuItems(dev, PopupContext{"/x/a.nki", {}, true});
  EXPECT_NE(FindPopupItem(dev, 316), nullptr);
  EXPECT_NE(FindPopupItem(dev, 314), nullptr);
  EXPECT_EQ(FindPopupItem(Popup("/x/a.nki"), 314), nullptr);
}

TEST(OwnPopup, SampleTankRegionItemsFollowTheSelectedNode) {
  testsupport::ScopedHome home;
  const struct {
    const char* node;
    std::vector<std::string> items;
  } cases[] = {
      {"Region 1", {"Edit Region", "Delete Region", "Add Velocity", "-"}},
      {"Vel: 64", {"Edit Velocity", "Delete Velocity", "-"}},
      {"lead.sth", {"Add Region", "-"}},
      {"region 1", {"-"}},  // the prefixes are case-sensitive
  };
  for (const auto& c : cases) {
    std::vector<std::string> got = Captions(Popup("/x/lead.sth", c.node));
    got.erase(got.begin());                // "Open"
    got.resize(got.size() - 3);            // SampleTank Utilties, its separator, P&roperties
    EXPECT_EQ(got, c.items) << c.node;
  }
  EXPECT_EQ(FindPopupItem(Popup("/x/lead.sth", "lead.sth"), 1099), nullptr) << "no Convert As";
}

TEST(OwnPopup, VersionNamesComeFromTheSettings) {
  testsupport::ScopedHome home;
  std::vector<std::string> captions = ConvertAsCaptions();
  ASSERT_EQ(captions.size(), 58u);
  EXPECT_EQ(captions[4], "Akai MPC-2000 (*.pgm, *.snd)");
  EXPECT_EQ(captions[10], "Emagic EXS mk II Instrument (*.exs; *.wav)");
  EXPECT_EQ(captions[18], "Korg Triton (*.pcg; *.ksc; *.kmp; *.ksf)");
  EXPECT_EQ(captions[23], "Kontakt 1.5.2+ (*.nki; *.nkm; *.wav; *.aif)");
  EXPECT_EQ(captions[36], "SampleTank 2 (*.sth; *.sti; *.stw)");
  EXPECT_EQ(captions[48], "Steinberg HALion 2.03 (*.fxb; *.fxp; *.wav; *.aif)");
  SaveOption("KontaktVersionCompatibility", "3");
  SaveOption("MPCType", "1");
  SaveOption("HALionType", "7");
  captions = ConvertAsCaptions();
  EXPECT_EQ(captions[23].rfind("Kompakt", 0), 0u);
  EXPECT_EQ(captions[4], "Akai MPC (*.pgm, *.snd)");
  EXPECT_EQ(captions[48], "Steinberg  (*.fxb; *.fxp; *.wav; *.aif)") << "a value outside the list has no name";
}

TEST(PopupDispatch, IdsRunTheirCommands) {
  const std::map<int32_t, std::string> cases = {
      {1133, "mnuFantom_Click"}, {1134, "mnuFantom_Click"}, {1157, "mnuEX7_Click"},
      {1100, "StartConvertToFusionProgram"}, {1109, "StartConvertToASRXSound"}, {1140, "StartConvertToACIDWave"},
      {315, "StartZipUpMultiFile"}, {329, "mnuProgramTools_ListFiles_Click"}, {400, "mnuMultiple_Click"},
      {201, "mnuGigaEditor_Click"}, {1099, ""}, {1101, ""}, {299, ""}};
  for (const auto& [id, name] : cases) EXPECT_EQ(PopupCommandName(id), name) << id;
  // Every command the popup names that is not a window command of its own is in the command table.
  for (int32_t id = 200; id < 1200; ++id) {
    const std::string_view name = PopupCommandName(id);
    if (name.empty() || name == "mnuGigaEditor_Click" || name == "mnuExtractGigaGroups_Click" ||
        name == "mnuExtractGigaInst_Click")
      continue;
    EXPECT_NE(FindMenuCommand(name), nullptr) << id << " " << name;
  }
  const MenuCommand* fantom = FindMenuCommand("mnuFantom_Click");
  EXPECT_EQ(fantom->code, ft::kFantom);
  EXPECT_EQ(CommandTitle(*fantom), "Roland Fantom format");
  // A command's list leaves out its own format; List Files takes every extension of the type table.
  const std::vector<std::string> wav = CommandExtensions(*FindMenuCommand("mnuWAV_Click"));
  EXPECT_EQ(std::count(wav.begin(), wav.end(), ".wav"), 0);
  EXPECT_EQ(std::count(wav.begin(), wav.end(), ".seermusic"), 1) << "compared in lower case";
  const std::vector<std::string> all = CommandExtensions(*FindMenuCommand("mnuProgramTools_ListFiles_Click"));
  EXPECT_GT(all.size(), 100u);
  EXPECT_EQ(std::count(all.begin(), all.end(), ".wav"), 1);
}

TEST(PopupDispatch, AuditionAndRegionItemsUseTheSelectedPath) {
  std::vector<std::string> auditioned;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  PopupHost host;
  host.audition = [&](const std::string& p) { auditioned.push_back(p); };
  for (const char* p : {"/x/piano.nki", "/x/kick.wav", "/x/keys.exs"}) {
    host.selectedPath = p;
    DispatchPopupCommand(asker, 1097, host);
  }
  EXPECT_EQ(auditioned, (std::vector<std::string>{"/x/piano.nki", "/x/keys.exs"}));
  EXPECT_EQ(SampleTankRegionPath("/x/lead.sth/Region 1/Vel: 64"), "/x/lead.sth");
  EXPECT_EQ(SampleTankRegionPath("/x/a.sth/b.sth/c"), "/x/a.sth/b.sth");
  EXPECT_EQ(SampleTankRegionPath("/x/lead"), "/x/");
  std::vector<std::string> window;
  host.windowCommand = [&](std::string_view c) { window.emplace_back(c); };
  DispatchPopupCommand(asker, 201, host);
  DispatchPopupCommand(asker, 9999, host);
  EXPECT_EQ(window, std::vector<std::string>{"mnuGigaEditor_Click"});
}

TEST(PopupDispatch, CommandsWithoutAWriterSaySoFirst) {
  // The same state whatever ran before: the program's services, and drivers handed an output writer
  // without the .gig target.
  const testsupport::ScopedTranslateServices programServices;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  testsupport::WriteText(dir / "kick.wav", "not read");
  ScriptedPrompter prompter;
  prompter.ExpectMessage("Translating to .gig is not supported", kOK);
  prompter.ExpectMessage("Bulk translation finished: 0 of 1 files translated.", kOK);
  prompter.ExpectMessage("Akai MPC: this entry has no conversion of its own", kOK);
  prompter.ExpectMessage("choosing several formats at once is not offered", kOK);
  prompter.ExpectMessage("regions of SampleTank instruments is not offered", kOK);
  prompter.ExpectMessage("works in the main window only", kOK);
  prompter.ExpectMessage("The selection holds no files that Giga Decrease Regions accepts.", kOK);
  PrompterAsker asker(prompter);
  PopupHost host;
  host.services.drivers.writer = velunor::RolandOutputWriter();
  host.selection = {(dir / "kick.wav").string()};
  DispatchPopupCommand(asker, 1117, host);  // Giga: no writer for a .wav yet
  DispatchPopupCommand(asker, 1104, host);  // Akai MPC: no action of its own
  host.selection.clear();
  DispatchPopupCommand(asker, 400, host);   // several formats at once
  DispatchPopupCommand(asker, 604, host);   // Edit Region
  DispatchPopupCommand(asker, 205, host);   // a window command, with no window
  // The Giga tools show the busy pointer while they run, and take only .gig files.
  std::vector<bool> busy;
  host.busyPointer = [&](bool on) { busy.push_back(on); };
  host.selection = {(dir / "kick.wav").string()};
  DispatchPopupCommand(asker, 213, host);
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(prompter.remaining(), 0u);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "nothing written";
}

TEST(OwnPopup, ThroughTheProbe) {
  testsupport::ScopedHome home;
  const testsupport::RunResult r = testsupport::Probe({"popup", "/x/lead.sth", "--node", "Vel: 3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto rows = testsupport::TsvRows(r.out);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "605", "enabled", "Edit Velocity"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"0", "603", "enabled", "Delete Velocity"}));
  EXPECT_EQ(rows[2][2], "separator");
  EXPECT_NE(testsupport::Probe({"popup"}).exitCode, 0);
}

}  // namespace
