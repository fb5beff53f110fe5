/*
 * Builds the program's own popup items as plain data and places them above "P&roperties" or,
 * failing that, the last item. AddOwnMenuItems looks at the path's extension, at whether it is a
 * folder and at the tree node's text, picks one of four layouts and fills it from the builder
 * functions, while a Placer puts the pieces in. ConvertAsMenu walks the entry table with an id
 * that advances in step with it, and the matrix row of the source's extension decides which
 * entries are live. Captions are put together from the settings each time a menu is built.
 */
#include "dispatch/popup_items.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "devices/detect.h"
#include "dispatch/dispatch_options.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "samples/extract_util.h"

namespace velunor::dispatch {

namespace {

using Kind = PopupItem::Kind;

PopupItem Command(int32_t id, std::string caption, bool grayed = false) {
  PopupItem item;
  item.id = id;
  item.caption = std::move(caption);
  item.grayed = grayed;
  return item;
}

PopupItem Separator(int32_t id) {
  PopupItem item;
  item.kind = Kind::Separator;
  item.id = id;
  return item;
}

PopupItem Submenu(int32_t id, std::string caption, PopupMenu entries, bool grayed = false) {
  PopupItem item = Command(id, std::move(caption), grayed);
  item.kind = Kind::Submenu;
  item.children = std::move(entries);
  return item;
}

// Places the own items: at GetOwnItemsPosition, or, in a menu that had no item of its own, each block at
// the end, so that the blocks keep their order (above the last item each would go in front of the block
// before it).
struct Placer {
  PopupMenu& popup;
  // Set once, before the first insert: from then on the popup is no longer empty and its size
  // would not tell that it began so.
  bool append;

  // Worked out anew for each insert, because the anchor moves down by one every time. With
  // "P&roperties" at 3 the first item goes to 3 and the anchor to 4, the next item then to 4, so
  // items stand in the order of the calls.
  int32_t Position() const { return append ? -1 : GetOwnItemsPosition(popup); }

  // Inserts at the own items' position and returns where the item went.
  size_t Insert(PopupItem item) {
    // A negative position means append. The index returned holds only until something else is
    // inserted at or above it.
    const int32_t at = Position();
    if (at < 0 || static_cast<size_t>(at) >= popup.size()) {
      popup.push_back(std::move(item));
      return popup.size() - 1;
    }
    popup.insert(popup.begin() + at, std::move(item));
    return static_cast<size_t>(at);
  }

  // Inserts right behind the item at position at.
  void InsertAfter(size_t at, PopupItem item) {
    popup.insert(popup.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, popup.size())), std::move(item));
  }

  // A block followed by its closing separator.
  void InsertBlock(PopupItem item, int32_t separatorId) {
    // The separator is placed by the index Insert returns, not by a second look at the anchor, so
    // it stays glued to its item in the append case too.
    InsertAfter(Insert(std::move(item)), Separator(separatorId));
  }
};

// How each Convert As entry stands: directly in the submenu, as a group header, or inside the group
// whose header precedes it.
enum class Place { Plain, Header, Member };

// The caption is head, then the version name if versionOf is set, then tail. An entry with a fixed
// caption has all its text in head.
struct ConvertEntry {
  Place place;
  int32_t versionOf;  // file type whose version name the caption carries; 0 for none
  std::string_view head;
  std::string_view tail;
};

// The order of the rows is the numbering of the commands: headers use up an id as well, so Akai is
// 1101, its members 1102 to 1104 and Pulsar 1105. Moving or inserting a row shifts all later ids,
// and with them the matrix entries looked up by id. Members must follow their header directly. Too
// few rows would compile and leave Plain entries with empty captions at the end.
constexpr std::array<ConvertEntry, kConvertAsCount> kConvertEntries = {{
    {Place::Plain, 0, "Alesis Fusion (*.afp, *.afm, *.afs)", ""},
    {Place::Header, 0, "Akai", ""},
    {Place::Member, 0, "Akai File Image (*.ak1, *.ak3)", ""},
    {Place::Member, 0, "Akai S-5000 (*.akp)", ""},
    {Place::Member, ft::kAkaiMpcProgram, "Akai MPC", " (*.pgm, *.snd)"},
    {Place::Plain, 0, "Pulsar files (*.p; *.s; *.sts; *.wav)", ""},
    {Place::Plain, 0, "MESA files (*.s3p; *.wav)", ""},
    {Place::Header, 0, "Ensoniq", ""},
    {Place::Member, 0, "Ensoniq File Image (*.efe, *.efa)", ""},
    {Place::Member, 0, "Ensoniq ASR-X (*.sou, *.aif)", ""},
    {Place::Plain, ft::kExs24, "Emagic ", " Instrument (*.exs; *.wav)"},
    {Place::Header, 0, "Emu", ""},
    {Place::Member, 0, "Emulator 3 (*.e3)", ""},
    {Place::Member, 0, "Emu E3x/ESi (*.e3b, *.esi)", ""},
    {Place::Member, 0, "Emulator 4 (*.e4b, *.eos)", ""},
    {Place::Member, 0, "Emulator X (*.exb; *.ebl)", ""},
    {Place::Plain, 0, "FXpansion DR-008 (*.dr8; *.wav; *.aif)", ""},
    {Place::Plain, 0, "GigaStudio (*.gig)", ""},
    {Place::Plain, ft::kTritonInstrument, "Korg ", " (*.pcg; *.ksc; *.kmp; *.ksf)"},
    {Place::Plain, 0, "Kurzweil (*.krz; *.k25; *.k26)", ""},
    {Place::Plain, 0, "MOTU MachFive (*.m5m; *.m5p; *.wav; *.aif)", ""},
    {Place::Plain, 0, "Muon Software DS-404 (*.404; *.wav; *.aif)", ""},
    {Place::Header, 0, "Native Instruments", ""},
    {Place::Member, ft::kKontaktInstrument, "", " (*.nki; *.nkm; *.wav; *.aif)"},
    {Place::Member, 0, "Battery (*.kit; *.wav; *.aif)", ""},
    {Place::Member, 0, "Reaktor (*.map)", ""},
    {Place::Plain, 0, "Project5 (*.dp8; *.wav; *.aif)", ""},
    {Place::Plain, 0, "PropellerHeads Reason (*.sxt; *.wav; *.aif)", ""},
    {Place::Plain, 0, "Reality (*.bnk; *.SeerMusic)", ""},
    {Place::Plain, 0, "Recycle file (*.rex)", ""},
    {Place::Header, 0, "Roland", ""},
    {Place::Member, 0, "Roland File Image (*.rol)", ""},
    {Place::Member, 0, "Roland XV-5080 (*.svd; *.svp; *.wav)", ""},
    {Place::Member, 0, "Roland Fantom (*.svd; *.wav; *.aif)", ""},
    {Place::Member, 0, "Roland MV-8000 (*.mv0; *.wav; *.aif)", ""},
    {Place::Plain, 0, "digidesign SampleCell (*.ins; *.wav; *.aif)", ""},
    {Place::Plain, ft::kSampleTankInstrument, "", " (*.sth; *.sti; *.stw)"},
    {Place::Plain, 0, "SamplerChan (*.fxp; *.wav; *.aif)", ""},
    {Place::Header, 0, "Single Samples", ""},
    {Place::Member, 0, ".WAV file (*.wav)", ""},
    {Place::Member, 0, "ACID files (.wav)", ""},
    {Place::Member, 0, "AIFF file (*.aif)", ""},
    {Place::Member, 0, "Akai MPC Sample Files (*.snd)", ""},
    {Place::Member, 0, "Korg Triton Samples (*.ksf)", ""},
    {Place::Member, 0, "Pulsar Sample Files (*.s)", ""},
    {Place::Plain, 0, "RGC Audio SFZ (*.sfz)", ""},
    {Place::Plain, 0, "ShortCircuit (*.scg, *.scm)", ""},
    {Place::Plain, 0, "SoundFont (*.sf2)", ""},
    {Place::Plain, ft::kHalionProgram, "Steinberg ", " (*.fxb; *.fxp; *.wav; *.aif)"},
    {Place::Header, 0, "Unity", ""},
    {Place::Member, 0, "Unity Session (*.uty)", ""},
    {Place::Member, 0, "Unity DS-1 (*.uds)", ""},
    {Place::Plain, 0, "VSampler (*.vsb; *.wav; *.aif)", ""},
    {Place::Plain, 0, "VSamp (*.vsp; *.wav; *.aif)", ""},
    {Place::Header, 0, "Yamaha", ""},
    {Place::Member, 0, "Yamaha A-Series (*.a4k)", ""},
    {Place::Member, 0, "Yamaha Motif/ES (*.w2v; *.w3v)", ""},
    {Place::Member, 0, "Yamaha EX5-7 (*.s1m)", ""},
}};

// Ties a file type to the setting that holds its version; the setting's number is used directly as
// the index into names.
struct VersionNames {
  int32_t fileType;
  std::string_view setting;
  int64_t defaultIndex;
  // Blank names fill numbers that stand for no version, so that the others keep their index: for
  // the MPC 0, 2 and 4 have names, 1 and 3 have none.
  std::vector<std::string_view> names;
};

const std::vector<VersionNames>& VersionTable() {
  // Built on the first call and kept. Only the names are fixed here; the chosen index is read from
  // the settings at each lookup.
  static const std::vector<VersionNames> table = {
      {ft::kAkaiMpcProgram, "MPCType", 4, {"-1000", "", "-3000/60", "", "-2000"}},
      {ft::kExs24, "EXSType", 2, {"EXS mk I (Logic 4)", "EXS mk I (Logic 5)", "EXS mk II"}},
      {ft::kTritonInstrument, "TritonLEBanks", 0, {"Triton", "Triton LE"}},
      {ft::kKontaktInstrument, "KontaktVersionCompatibility", 2,
       {"Kontakt 1.2", "Kontakt 1.5", "Kontakt 1.5.2+", "Kompakt"}},
      {ft::kSampleTankInstrument, "SampleTankType", 1, {"SampleTank 1", "SampleTank 2"}},
      {ft::kHalionProgram, "HALionType", 2, {"HALion 1", "HALion 2.0", "HALion 2.03"}},
  };
  return table;
}

// The length test has to come first: for a shorter text the subtraction would wrap around and
// substr would throw.
bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}
// Needs no length test, since substr stops at the end of the text and a shorter piece then
// compares unequal.
bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

PopupMenu ProgramTools(bool developer) {
  PopupMenu m = {Command(301, "Fix References"), Command(311, "Replace References"), Command(312, "Remap Samples"),
                 Command(329, "List Files")};
  if (developer) {
    m.push_back(Command(313, "Switch Kontakt Mod Wheel"));
    m.push_back(Command(314, "Add Dranvel"));
  }
  m.push_back(Command(315, "Zip Up MultiFile"));
  return m;
}

PopupMenu FullSampleTools() {
  return {Command(307, "Normalize"),
          Command(308, "Invert"),
          Command(309, "Emphasize"),
          Command(310, "DeEmphasize"),
          Command(326, "Create BiDirectional Loop"),
          Command(305, "Sample Pitch Adjust"),
          Command(306, "Insure Data After Loop"),
          Command(302, "Slice Samples", true),
          Command(327, "Split Stereo Samples"),
          Command(328, "Combine Mono Samples")};
}

// Shares the ids 302, 305 and 306 with the full list, though 302 and 306 are captioned differently
// there. A change to what one of these ids runs reaches both menus.
PopupMenu ShortSampleTools() {
  return {Command(302, "Split Samples", true), Command(305, "Sample Pitch Adjust"),
          Command(306, "Add Data After Loop")};
}

PopupMenu GigaUtilities() {
  return {Command(202, "Giga Integrity Check"),
          Command(203, "Decompress Giga File(s)"),
          Command(208, "Adjust Giga Tuning"),
          Command(209, "Adjust Giga Naming"),
          Command(210, "Update Giga File(s) with ART file"),
          Command(213, "Decrease Regions"),
          Submenu(214, "Convert Channels", {Command(211, "To Mono"), Command(212, "To Stereo", true)})};
}

PopupMenu SampleTankUtilities() {
  return {Command(317, "Modify Instruments"),
          Command(318, "Connect Presets To Instruments"),
          Command(319, "Create/Update Instruments from Presets"),
          Command(320, "Update Presets From Instruments"),
          Command(321, "Convert SampleTank 1 to 2"),
          Command(322, "Convert SampleTank 2 to 1"),
          Command(323, "Copy SampleTank ID"),
          Command(324, "Combine SampleTank Instruments"),
          Command(325, "Combine SampleTank RegionSets")};
}

// Captions, entries and ids run in parallel here: i and id both advance once per table row, header
// or not, which keeps id equal to 1100 + i.
PopupItem ConvertAsMenu(bool folder, const MatrixRow& row) {
  PopupMenu menu = {Command(400, "Select Multiple Formats..."), Separator(401)};
  const std::vector<std::string> captions = ConvertAsCaptions();
  int32_t id = kConvertAsFirstId;
  size_t i = 0;
  while (i < captions.size()) {
    if (kConvertEntries[i].place != Place::Header) {
      // A fresh flag for each entry, as AddConvertMenuItem marks bit 7 in it. For a folder rule 1
      // enables everything and the matrix is not asked.
      uint8_t flag = folder ? 1 : 0;
      AddConvertMenuItem(menu, captions[i], flag, row, id);
      ++i;
      continue;
    }
    const size_t header = i++;
    const int32_t headerId = id++;
    PopupMenu group;
    // One flag for the whole group, so that bit 7 stays set once any member was enabled. With
    // matrix values 1, 0 and 2 the first member is live and sets 0x80, the second is grayed, the
    // third is missing, and the header ends up live with two entries.
    uint8_t flag = folder ? 1 : 0;
    for (; i < captions.size() && kConvertEntries[i].place == Place::Member; ++i)
      AddConvertMenuItem(group, captions[i], flag, row, id);
    // Turns the group's outcome into the header's own state: 1 live, 2 grayed. A folder's flag is
    // still 1 here. The header is added in either case, even when the matrix left out all its
    // members.
    if (flag & 0x80)
      flag = 1;
    else if (flag != 1)
      flag = 2;
    menu.push_back(Submenu(headerId, captions[header], std::move(group), flag != 1));
  }
  return Submenu(1099, "&Convert As...", std::move(menu));
}

}  // namespace

std::string GetFormatVersionName(int32_t fileType) {
  for (const VersionNames& v : VersionTable()) {
    if (v.fileType != fileType) continue;
    // The stored value may be anything, hence the range check before it is used as an index.
    const int64_t index = FormatVersionIndex(v.setting, v.defaultIndex);
    // A stored value outside the list has no name.
    if (index < 0 || static_cast<size_t>(index) >= v.names.size()) return {};
    return std::string(v.names[static_cast<size_t>(index)]);
  }
  return {};
}

std::vector<std::string> ConvertAsCaptions() {
  std::vector<std::string> captions;
  captions.reserve(kConvertEntries.size());
  for (const ConvertEntry& e : kConvertEntries) {
    std::string caption(e.head);
    // With index 2 the EXS entry reads "Emagic " + "EXS mk II" + " Instrument (*.exs; *.wav)".
    if (e.versionOf != 0) caption += GetFormatVersionName(e.versionOf);
    caption += e.tail;
    captions.push_back(std::move(caption));
  }
  return captions;
}

int32_t GetOwnItemsPosition(const PopupMenu& popup) {
  // The first match wins. The comparison includes the ampersand and the case of the letters, so a
  // caption written otherwise falls through to the last item.
  for (size_t i = 0; i < popup.size(); ++i)
    if (xutil::Trim(xutil::CutNul(popup[i].caption)) == "P&roperties") return static_cast<int32_t>(i);
  return static_cast<int32_t>(popup.size()) - 1;
}

void AddConvertMenuItem(PopupMenu& menu, const std::string& caption, uint8_t& flag, const MatrixRow& row,
                        int32_t& id, PopupMenu* submenu) {
  // Bit 7 may already be set by an earlier member of the same group; masking it off keeps the rule
  // the same for the members after it.
  const uint8_t rule = flag & 0x7F;
  uint8_t value = matrix::kOffered;
  // Rule 2 asks the matrix too, so a target that is left out stays away even where everything
  // shown is grayed.
  if (rule != 1) {
    value = GetMatrixEntry(id, row);
    if (value == matrix::kLeftOut) {
      // The id moves on for an entry that is not shown, or the entries after it would get the
      // command and matrix value of their neighbour.
      ++id;
      return;
    }
  }
  bool grayed = false;
  // Grays the entry whatever the matrix says and leaves bit 7 alone, so such an entry never makes
  // its group's header live.
  if (rule == 2) {
    grayed = true;
  } else if (rule != 1) {
    if (value == matrix::kOffered)
      flag |= 0x80;
    else
      grayed = true;
  }
  PopupItem item = Command(id, caption, grayed);
  // The submenu is copied; the caller keeps its own.
  if (submenu) {
    item.kind = Kind::Submenu;
    item.children = *submenu;
  }
  menu.push_back(std::move(item));
  ++id;
}

void AddOwnMenuItems(PopupMenu& popup, const PopupContext& context) {
  Placer place{popup, popup.empty()};
  std::error_code ec;
  // The error_code form does not throw for a path that is missing or cannot be read; it counts as
  // no folder.
  const bool folder = std::filesystem::is_directory(context.path, ec);
  const std::string name = StripPath(context.path, 100000);
  const std::string ext = GetExtension(name);
  const MatrixRow row = GetConvertMatrix(ext);

  if (ext == ".gig") {
    // "Insert Giga" goes right behind the index Insert returned, so the pair stays together.
    place.InsertAfter(place.Insert(Command(201, "Edit w/Giga Editor")), Command(204, "Insert Giga"));
    // The extraction commands under a header of their own, as the main window's menu shows them.
    place.Insert(Submenu(0, "E&xtract Giga",
                         {Command(205, "Groups"), Command(206, "Instruments"), Command(207, "Samples")}));
    place.InsertBlock(Submenu(400, "Giga Utilities", GigaUtilities()), 1199);
    place.InsertBlock(ConvertAsMenu(folder, row), 1098);
  } else if (ext == ".sth") {
    // The node's text picks the items: one ending in ".sth" gives 600, a "Region " node 601, 602
    // and 604, a "Vel: " node 603 and 605, any other none.
    const std::string& t = context.treeNodeText;
    const bool region = StartsWith(t, "Region ");
    const bool velocity = StartsWith(t, "Vel: ");
    PopupMenu regionItems;
    if (EndsWith(t, ".sth"))
      regionItems.push_back(Command(600, "Add Region"));
    else if (region)
      regionItems.push_back(Command(601, "Add Velocity"));
    if (region)
      regionItems.push_back(Command(602, "Delete Region"));
    else if (velocity)
      regionItems.push_back(Command(603, "Delete Velocity"));
    if (region)
      regionItems.push_back(Command(604, "Edit Region"));
    else if (velocity)
      regionItems.push_back(Command(605, "Edit Velocity"));
    // Each goes in at the same place, so the last added stands first.
    const int32_t pos = place.Position();
    // The position is taken once and not moved on, so for a region 601, 602, 604 appear as 604,
    // 602, 601. In a popup that began empty they are appended and keep their order.
    const size_t at = pos < 0 ? popup.size() : static_cast<size_t>(pos);
    const size_t count = regionItems.size();
    for (PopupItem& item : regionItems) {
      if (pos < 0)
        popup.push_back(std::move(item));
      else
        popup.insert(popup.begin() + pos, std::move(item));
    }
    // at + count is the place just behind the new items in both cases: three items put in at 3
    // give a separator at 6.
    popup.insert(popup.begin() + static_cast<std::ptrdiff_t>(at + count), Separator(699));
    place.InsertBlock(Submenu(501, "SampleTank Utilties", SampleTankUtilities()), 699);
  } else if (!folder && IsSampleFile(std::string_view(name))) {
    place.Insert(Submenu(500, "Sample Tools", ShortSampleTools()));
    // folder is false in this branch, so the matrix decides on each target.
    place.InsertBlock(ConvertAsMenu(folder, row), 1098);
  } else {
    // The layout for folders and for files that are neither Giga, SampleTank nor samples. The four
    // tool menus share one separator; Convert As brings its own.
    place.Insert(Submenu(600, "Program Tools", ProgramTools(context.developer)));
    place.Insert(Submenu(500, "Sample Tools", FullSampleTools()));
    place.Insert(Submenu(400, "Giga Utilities", GigaUtilities()));
    place.Insert(Submenu(501, "SampleTank Utilties", SampleTankUtilities()));
    place.Insert(Separator(299));
    place.InsertBlock(ConvertAsMenu(folder, row), 1098);
  }
  // Added after the layout, so these two blocks stand lowest of the own items, Audition below the
  // developer item.
  if (context.developer) place.InsertBlock(Command(316, "Send To Bug Reports"), 1094);
  if (!folder && IsAuditionFile(FileTypeForExtension(ext))) place.InsertBlock(Command(1097, "Audition"), 1096);
}

// Goes depth first in menu order and tests a submenu before its entries; the first match is
// returned. The pointer leads into the popup and is void once items are added to it.
const PopupItem* FindPopupItem(const PopupMenu& popup, int32_t id) {
  for (const PopupItem& item : popup) {
    // Separators carry ids as well but cannot be chosen, so they are passed over.
    if (item.kind != Kind::Separator && item.id == id) return &item;
    if (const PopupItem* inner = FindPopupItem(item.children, id)) return inner;
  }
  return nullptr;
}

}  // namespace velunor::dispatch
