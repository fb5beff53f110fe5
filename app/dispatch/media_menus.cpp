/*
 * Turns the facts of a clicked tree node or a list selection into item states of a menu model, and
 * builds the device and filter entries of other menus. A design function makes the full menu with
 * its items shown; a set-up function then hides, shows and captions them by name and returns
 * whether a popup is wanted. GatherDiskNodeFacts asks the devices first, so SetupDiskMenu decides
 * from plain values, while SetupListMenu looks at the file system itself. Names the model does not
 * hold are skipped silently, so designs and set-ups must spell them alike.
 */
#include "dispatch/media_menus.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/inquiry.h"
#include "devices/vdrives.h"
#include "dispatch/dispatch_options.h"
#include "dispatch/media_commands.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "samples/extract_util.h"
#include "foundation/typenames.h"

using velunor::xutil::Trim;

namespace velunor::menus {

namespace fs = std::filesystem;

// ---- Model ------------------------------------------------------------------------------------------------

MenuItem* MenuModel::Get(std::string_view name) {
  for (auto& item : items_)
    if (item.name == name) return &item;
  return nullptr;
}

const MenuItem* MenuModel::Find(std::string_view name) const {
  for (const auto& item : items_)
    if (item.name == name) return &item;
  return nullptr;
}

void MenuModel::ShowMenuItem(std::string_view name, int state) {
  MenuItem* item = Get(name);
  if (!item) return;
  if (state == 2) {
    // Hiding leaves the enabled flag as it was; it matters again only once state 1 or 0 shows the
    // item and sets it afresh.
    item->visible = false;
  } else if (state == 1 || state == 0) {
    item->visible = true;
    item->enabled = state == 1;
  }
}

void MenuModel::SetCaption(std::string_view name, std::string_view caption) {
  // An empty caption would turn the item into a separator, because separator() tests nothing but
  // the caption.
  if (MenuItem* item = Get(name)) item->caption = caption;
}

bool MenuModel::Visible(std::string_view name) const {
  const MenuItem* item = Find(name);
  // An item that is shown but disabled still counts as visible; an unknown name counts as hidden.
  return item && item->visible;
}

std::vector<std::string> MenuModel::ShownCaptions() const {
  std::vector<std::string> out;
  for (const auto& item : items_)
    if (item.visible && !item.separator()) out.push_back(item.caption);
  return out;
}

namespace {

// Used twice: DiskOptionsDesign adds these items to the menu, and SetupDiskMenu hides them by the
// same table, so a tool added here is covered in both places.
const char* const kGigaAndSampleTools[][2] = {
    {"mnuGigaIntegrity", "&Giga Integrity Check"},
    {"mnuInsertGiga", "&Insert Giga"},
    {"mnuExtractGiga", "E&xtract Giga"},
    {"mnuExtractGigaInstrument", "Ex&tract Giga Instrument"},
    {"mnuDecompressGiga", "Decom&press Gig File"},
    {"mnuGigaFileTuneAdjust", "Giga File &Tuning Adjust"},
    {"mnuGigaFileNameAdjust", "Giga File &Naming Adjust"},
    {"mnuGigaFileNameARTFile", "Update &Giga File"},
    {"mnuFixReferences", "Fi&x References"},
    {"mnuSplitSamples", "Sp&lit Samples"},
    {"mnuAddAfterLoopData", "Add Data After Loop"},
    {"mnuPitchAdjust", "&Pitch Adjust"},
    {"mnuSampleTools_Normalize", "&Normalize"},
    {"mnuSampleTools_Invert", "&Invert"},
    {"mnuSampleTools_Emphasize", "&Emphasize"},
    {"mnuSampleTools_DeEmphasize", "&DeEmphasize"},
    {"mnuTemplates", "Templates"},
};

// These follow the sample items of SetupListMenu: shown for a sample file, hidden for other files
// and for several files.
const char* const kWavePlayerOptions[] = {"mnuWavePlayerAutoPlay",         "mnuWavePlayerMagnify",
                                          "mnuWavePlayerShowSampleInfo",   "mnuWavePlayerSavePrompt",
                                          "mnuWavePlayerSavePromptAltered", "mnuWavePlayerLaunchEditor"};

}  // namespace

MenuModel DiskOptionsDesign() {
  // The order of the entries is the order on screen. Separators have an empty caption but still a
  // name, so that the set-up can show and hide them like other items.
  std::vector<MenuItem> items = {
      {"mnuLogAkaiDrive", "Log &Akai Drive..."},
      {"mnuStripAkaiDrive", "Stri&p Akai Drive"},
      {"mnuEditAkaiProgram", "E&dit Akai Program"},
      {"mnuCopyAkaiProgram", "&Copy Akai Program"},
      {"mnuCombineAkaiPrograms", "Co&mbine Akai Programs"},
      {"mnuAkaiCompress", "C&ompress Akai Program"},
      {"mnuAkaiExpand", "E&xpand Akai Program"},
      {"mnuDefragment", "De&fragment..."},
      {"mnuDeleteAkaiVolume", "&Delete Volume"},
  };
  for (const auto& tool : kGigaAndSampleTools) items.push_back({tool[0], tool[1]});
  const std::vector<MenuItem> rest = {
      {"mnuLogging", "Emu &Logging..."},
      {"mnuEmuDiskFixer", "&Emu DiskFixer"},
      {"mnuFormat", "&Format"},
      {"mnuSep3", ""},
      {"mnuDeleteVirtualDrive", "&Delete"},
      {"mnuGigaEditor", "Edit w/ GigaEdit"},
      {"mnuSepGigaEditor", ""},
      {"mnuWriteDirectory", "Create &Directory"},
      {"mnuSep11", ""},
      {"mnuConvert", "&Convert to..."},
      {"mnuSep10", ""},
      {"mnuImage", "Create &Virtual Drive..."},
      {"mnuImageWrite", "Write Virtual Drive to Disk..."},
      {"mnuSepImage", ""},
      {"mnuInfo", "&Properties..."},
  };
  items.insert(items.end(), rest.begin(), rest.end());
  return MenuModel(std::move(items));
}

MenuModel FileOptionsDesign() {
  return MenuModel({
      {"mnuSampleEditor", "&Sample Editor"},
      {"mnuSep45", ""},
      {"mnuFileGigaEditor", "Edit w/ GigaEdit"},
      {"mnuPreEmphasis", "&PreEmphasis"},
      {"mnuDeEmphasis", "&DeEmphasis"},
      {"mnuNormalize", "&Normalize"},
      {"mnuInvert", "&Invert"},
      {"mnuSampleTools_CreateBiDirectional", "&Create Bi-Directional Loop"},
      {"mnuSep56", ""},
      {"mnuWavePlayerAutoPlay", "AutoPlay"},
      {"mnuWavePlayerMagnify", "Magnify Wave To Max Level"},
      {"mnuWavePlayerShowSampleInfo", "Show Sample Info After Selection"},
      {"mnuWavePlayerSavePrompt", "Save Prompt After Playback"},
      {"mnuWavePlayerSavePromptAltered", "Save Prompt After Altered Sample"},
      {"mnuWavePlayerLaunchEditor", "Launch Editor On Selection"},
      {"mnuSep46", ""},
      {"mnuWP_Save", "&Save"},
      {"mnuSepPlay", ""},
      {"mnuPlay", "&Play"},
      {"mnuSepProperties", ""},
      {"mnuProperties", "P&roperties"},
  });
}

// ---- Disk Options -----------------------------------------------------------------------------------------

DiskNodeFacts GatherDiskNodeFacts(Asker& asker, ScsiCommand& scsi, std::string_view path, bool root, int32_t image) {
  DiskNodeFacts facts;
  facts.path = path;
  facts.root = root;
  facts.image = image;
  // Other paths keep type 0, which is also the type of a disk; SetupDiskMenu therefore tests the
  // path again and does not rely on the type alone.
  if (!IsDevicePath(path)) return facts;
  try {
    // Only a real device is sent the inquiry. A virtual drive, or a device whose inquiry returns
    // an error code, keeps type 0 and is treated as a disk.
    if (KindOfBlockPath(path) == BlockPathKind::Device) {
      const int64_t code = LeadingNumber(path);
      std::string name;
      uint8_t type = 0;
      if (GetDiskDeviceInfo(scsi, name, static_cast<uint8_t>(HostAdapterOfCode(code)),
                            static_cast<uint8_t>(ScsiIdOfCode(code)), type) == 0)
        facts.deviceType = type;
    }
    facts.family = GetPathDeviceFamily(asker, GetDevicePart(path));
  } catch (const std::exception& ex) {
    // A failure must not stop the menu from opening: the facts set before the throw are kept, so a
    // known device type can come back with family 0.
    WriteLog("Menu set-up could not ask the device of " + std::string(path) + ": " + ex.what());
  }
  return facts;
}

bool SetupDiskMenu(MenuModel& m, const DiskNodeFacts& node, int64_t akaiPreference) {
  // The steps run in order and later ones override earlier ones. What a later step may show is
  // first hidden or set both ways, so the same model can be set up again for the next node without
  // leftovers.
  const std::string& p = node.path;
  const int32_t t = node.deviceType;
  const int32_t f = node.family;
  const bool r = node.root;
  const bool v = IsVirtualDrivePath(p);
  const bool cd = t == kCdRomDevice;
  bool wanted = false;

  // 1. Everything that only some nodes show starts hidden.
  for (const char* name : {"mnuGigaEditor", "mnuSepGigaEditor", "mnuStripAkaiDrive", "mnuLogAkaiDrive",
                           "mnuCombineAkaiPrograms", "mnuEditAkaiProgram", "mnuAkaiCompress", "mnuAkaiExpand",
                           "mnuCopyAkaiProgram", "mnuDefragment", "mnuLogging"})
    m.ShowMenuItem(name, 2);
  for (const auto& tool : kGigaAndSampleTools) m.ShowMenuItem(tool[0], 2);
  // Shown only provisionally: step 12 hides it again unless the Akai branch has found a volume.
  m.ShowMenuItem("mnuDeleteAkaiVolume", 1);

  // 2. Only devices and virtual drives have a popup.
  if (!IsDevicePath(p) || t == kNoDeviceType) {
    // The early return skips step 12, so the item shown just above has to be hidden here.
    m.ShowMenuItem("mnuDeleteAkaiVolume", 2);
    return false;
  }
  // 3, 4.
  m.SetCaption("mnuWriteDirectory", "Create Directory");
  // Format has to be hidden before step 5, because the later steps read its visibility to decide
  // on the separator mnuSep3.
  for (const char* name : {"mnuEmuDiskFixer", "mnuFormat", "mnuSep3", "mnuWriteDirectory", "mnuSep11", "mnuConvert",
                           "mnuSep10", "mnuImage"})
    m.ShowMenuItem(name, 2);
  m.ShowMenuItem("mnuSepImage", 1);
  m.ShowMenuItem("mnuInfo", 1);
  // 5, 6.
  if (!cd && r) {
    m.ShowMenuItem("mnuFormat", 1);
    wanted = true;
  }
  if (v || cd) {
    m.ShowMenuItem("mnuImageWrite", 2);
  } else {
    m.ShowMenuItem("mnuImageWrite", 1);
    // This holds below the root too, so each node of a real device other than a CD-ROM gets a
    // popup. A folder below the root of a CD-ROM meets none of the conditions, and the result
    // stays false.
    wanted = true;
  }
  // 7. The root of a virtual drive.
  std::string trimmed = p;
  // The root is recognised from the path, not from node.root: after one trailing backslash is
  // dropped, no backslash may follow the closing brace. A path ending in "}\" is the root, one
  // ending in "}\Partition A" is not. Backslashes before the brace do not count.
  if (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
  const size_t close = trimmed.find('}');
  const bool vdRoot = v && close != std::string::npos && trimmed.find('\\', close) == std::string::npos;
  if (vdRoot) {
    // The separator is wanted only when Format stands above it.
    if (m.Visible("mnuFormat")) m.ShowMenuItem("mnuSep3", 1);
    m.SetCaption("mnuDeleteVirtualDrive", "Delete Virtual Drive");
    m.ShowMenuItem("mnuDeleteVirtualDrive", 1);
    wanted = true;
  } else {
    m.ShowMenuItem("mnuDeleteVirtualDrive", 2);
  }
  // 8.
  std::string line = "WRITE VOL TEST; " + std::to_string(t);
  if (!cd) line += "\n" + p + "\n" + GetDevicePart(p) + "\n" + std::to_string(f);
  WriteLog(line);
  // 9. By family.
  bool akaiVolume = false;
  if (!cd) {
    if (f == family::kAkai) {
      wanted = true;
      const size_t part = p.find("Partition");
      // "Partition" has 9 characters, so the path must end exactly two characters after it, as in
      // "Partition A" (9 + 2 = 11). The path of a volume or program inside the partition is longer
      // and takes the other branch.
      if (part != std::string::npos && p.size() == part + 11) {
        if (m.Visible("mnuFormat")) m.ShowMenuItem("mnuSep3", 1);
        m.ShowMenuItem("mnuWriteDirectory", 1);
        m.SetCaption("mnuWriteDirectory", akaiPreference == 35 ? "Create S1000 Volume" : "Create S3000 Volume");
        m.ShowMenuItem("mnuDefragment", 1);
      } else {
        m.ShowMenuItem("mnuSep3", 2);
        m.ShowMenuItem("mnuWriteDirectory", 2);
      }
      if (r) m.ShowMenuItem("mnuStripAkaiDrive", 1);
      // Shown for every Akai node first; the program and volume cases below take it away again.
      m.ShowMenuItem("mnuDefragment", 1);
      m.ShowMenuItem("mnuEditAkaiProgram", 1);
      if (node.image == kAkaiProgramImage) {
        m.ShowMenuItem("mnuCopyAkaiProgram", 1);
        m.ShowMenuItem("mnuAkaiCompress", 1);
        m.ShowMenuItem("mnuAkaiExpand", 1);
        m.ShowMenuItem("mnuDefragment", 2);
      } else if (node.image == kAkaiVolumeImage) {
        m.ShowMenuItem("mnuCombineAkaiPrograms", 1);
        m.ShowMenuItem("mnuDeleteAkaiVolume", 1);
        m.ShowMenuItem("mnuDefragment", 2);
        // Remembered for step 12, which would otherwise hide Delete Volume.
        akaiVolume = true;
      }
    } else if (f == family::kEnsoniq) {
      wanted = true;
      if (m.Visible("mnuFormat")) m.ShowMenuItem("mnuSep3", 1);
      m.ShowMenuItem("mnuWriteDirectory", 1);
      m.SetCaption("mnuWriteDirectory", "Create Directory");
    } else if (f == family::kEmu) {
      wanted = true;
      if (r) {
        if (m.Visible("mnuFormat")) m.ShowMenuItem("mnuSep3", 1);
        m.ShowMenuItem("mnuWriteDirectory", 1);
        m.SetCaption("mnuWriteDirectory", "Create Folder");
        m.ShowMenuItem("mnuEmuDiskFixer", 1);
      } else {
        m.ShowMenuItem("mnuSep3", 2);
        m.ShowMenuItem("mnuWriteDirectory", 2);
      }
      m.ShowMenuItem("mnuLogging", 1);
    }
  }
  // 10, 11.
  if (f == family::kAkai && r) {
    m.ShowMenuItem("mnuLogAkaiDrive", 1);
    wanted = true;
  }
  if (f == family::kEmu && r) {
    m.ShowMenuItem("mnuLogging", 1);
    wanted = true;
  }
  if (r) {
    m.ShowMenuItem("mnuSep10", 1);
    m.ShowMenuItem("mnuImage", 1);
    wanted = true;
  } else {
    // Below the root, the separator and Properties shown in steps 3 and 4 are taken back.
    m.ShowMenuItem("mnuSepImage", 2);
    m.ShowMenuItem("mnuInfo", 2);
  }
  // 12.
  if (!akaiVolume) m.ShowMenuItem("mnuDeleteAkaiVolume", 2);
  return wanted;
}

// ---- File Options -----------------------------------------------------------------------------------------

bool SetupListMenu(MenuModel& m, const ListFacts& facts) {
  if (IsDevicePath(facts.path)) return false;
  if (facts.treeImage != kFolderImage && facts.treeImage != kSampleTankImage) return false;
  // Starting state for any selection; the branches below hide what does not suit the selected
  // files. It is set even for an empty list, which then gets no popup.
  for (const char* name : {"mnuPlay", "mnuSepPlay", "mnuSampleEditor", "mnuFileGigaEditor"}) m.ShowMenuItem(name, 1);
  if (facts.itemCount == 0) return false;

  auto fileOf = [&](const ListSelection& item) {
    // A SampleTank sample is not looked up by its own text: every item with this icon stands for
    // the one file named after the instrument's folder. The folder "Lib/Piano" gives
    // "Lib/Piano.stw".
    if (item.icon == kSampleTankSampleIcon) return fs::path(facts.instrumentFolder).replace_extension(".stw").string();
    // Plain joining works because the path ends with its separator.
    return facts.path + item.text;
  };
  int files = 0;
  for (const auto& item : facts.selected) {
    std::error_code ec;
    // Whatever is not a directory counts, even a name with nothing on disk behind it. Only "fewer
    // than two" or "two or more" matters, so the loop stops at the second.
    if (!fs::is_directory(facts.path + item.text, ec)) ++files;
    if (files >= 2) break;
  }
  const char* const kSampleItems[] = {"mnuPreEmphasis", "mnuDeEmphasis", "mnuNormalize", "mnuInvert",
                                      "mnuSep56",       "mnuSep46",      "mnuWP_Save",   "mnuSepPlay",
                                      "mnuPlay",        "mnuSepProperties"};
  auto showSampleItems = [&](int state) {
    for (const char* name : kSampleItems) m.ShowMenuItem(name, state);
    for (const char* name : kWavePlayerOptions) m.ShowMenuItem(name, state);
  };
  // Several files get Properties without the editor and sample items. The return comes before the
  // loop below, so the kinds of the files are not looked at.
  if (files >= 2) {
    m.ShowMenuItem("mnuProperties", 1);
    for (const char* name : {"mnuSampleEditor", "mnuSep45", "mnuFileGigaEditor"}) m.ShowMenuItem(name, 2);
    showSampleItems(2);
    return true;
  }
  bool any = false;
  for (const auto& item : facts.selected) {
    const std::string file = fileOf(item);
    std::error_code ec;
    // Folders and files that have vanished since the listing are passed over; if nothing else is
    // selected, the result stays false and no popup appears.
    if (!fs::exists(file, ec) || fs::is_directory(file, ec)) continue;
    any = true;
    m.ShowMenuItem("mnuProperties", 1);
    if (IsSampleFile(file)) {
      m.ShowMenuItem("mnuSampleEditor", 1);
      m.ShowMenuItem("mnuSep45", 1);
      m.ShowMenuItem("mnuFileGigaEditor", 2);
      showSampleItems(1);
    } else {
      m.ShowMenuItem("mnuSampleEditor", 2);
      m.ShowMenuItem("mnuSep45", 2);
      m.ShowMenuItem("mnuFileGigaEditor", EqualNoCase(GetExtension(file), ".gig") ? 1 : 2);
      // Also hides Play and its separator, which the starting state had shown.
      showSampleItems(2);
    }
  }
  return any;
}

// ---- Tools menu -------------------------------------------------------------------------------------------

std::vector<std::string> ToolDeviceLists::FormatCaptions() const {
  std::vector<std::string> out;
  // CD-ROM and optical devices are left out; each registered image counts as something to format.
  for (const auto& d : devices)
    if (d.deviceType == kDiskDevice) out.push_back(d.caption);
  for (const auto& i : images) out.push_back(i.caption);
  return out;
}

bool ToolDeviceLists::formatEnabled() const { return !FormatCaptions().empty(); }

namespace {
// A device code holds three bits of host adapter: adapters from 8 on would alias into the next family.
constexpr int64_t kAddressableAdapters = 8;
}  // namespace

ToolDeviceLists CollectToolDevices(ScsiCommand& scsi) {
  ToolDeviceLists out;
  // Each line goes both to the program's log and into the result, so a caller can read what the
  // scan reported.
  auto log = [&](const std::string& line) {
    out.log.push_back(line);
    WriteLog(line);
  };
  int64_t count = 0;
  try {
    // A negative count becomes 0. A throw leaves it at 0 too, so the bus scan is skipped but the
    // virtual drives are still listed.
    count = std::max<int64_t>(GetAdapterCount(scsi), 0);
  } catch (const std::exception& ex) {
    log(std::string("Could not count the host adapters: ") + ex.what());
  }
  const DispatchOptions options = CurrentOptions<DispatchOptions>();
  const int64_t limit = options.limitHACount;
  const int64_t exception = options.haException;
  log("LimitHACount: " + std::to_string(limit));
  log("HAException: " + std::to_string(exception));
  // The smaller number wins: 4 adapters with a limit of 2 scan adapters 0 and 1.
  int64_t last = std::min(count, limit);
  if (last > kAddressableAdapters) {
    // Logged before the clamp, since the text needs the old value: with 10 adapters and a limit of
    // 10 it names 8 to 9, and the scan then covers 0 to 7.
    log("Host adapters " + std::to_string(kAddressableAdapters) + " to " + std::to_string(last - 1) +
        " skipped: a device code addresses adapters 0 to 7 only");
    last = kAddressableAdapters;
  }
  for (int64_t h = 0; h < last; ++h) {
    // A setting that matches no adapter number skips nothing.
    if (h == exception) continue;
    std::string adapter;
    try {
      // A failed name query leaves the name empty; the adapter's devices are still scanned and
      // listed.
      adapter = GetHostAdapterName(scsi, static_cast<uint8_t>(h));
    } catch (const std::exception&) {
    }
    for (int i = 0; i < 8; ++i) {
      std::string name;
      uint8_t type = 0;
      try {
        // An error code or a throw concerns this one SCSI ID only; the scan goes on with the next.
        if (GetDiskDeviceInfo(scsi, name, static_cast<uint8_t>(h), static_cast<uint8_t>(i), type) != 0) continue;
      } catch (const std::exception&) {
        continue;
      }
      name = Trim(name);
      if (name.empty() || (type != kDiskDevice && type != kCdRomDevice && type != kOpticalDevice)) continue;
      // The caption must end in "(h,i)", because DeviceCodeFromCaption gets the address back from
      // that text. Adapter 1 with ID 3 ends in "(1,3)" and has code 1 * 8 + 3 = 11.
      out.devices.push_back({name + " on " + adapter + " (" + std::to_string(h) + "," + std::to_string(i) + ")",
                             type, h * 8 + i});
    }
  }
  for (const std::string& image : ListVirtualDrives()) {
    std::error_code ec;
    // A registered image whose file is gone is dropped; the error code overload keeps an
    // unreadable path from ending the scan with a throw.
    if (fs::is_regular_file(image, ec)) out.images.push_back({StripPath(image), image});
  }
  return out;
}

int64_t DeviceCodeFromCaption(std::string_view caption) {
  if (caption.empty() || caption.back() != ')') return -1;
  // The search runs from the end, so brackets inside a device or adapter name do no harm: "CD
  // (new) on X (1,3)" still gives the pair "1,3".
  const size_t open = caption.rfind('(');
  if (open == std::string_view::npos) return -1;
  const std::string_view pair = caption.substr(open + 1, caption.size() - open - 2);
  const size_t comma = pair.find(',');
  if (comma == std::string_view::npos) return -1;
  int64_t h = 0, i = 0;
  if (!ParseDecimalDigits(pair.substr(0, comma), 3, h) || !ParseDecimalDigits(pair.substr(comma + 1), 3, i)) return -1;
  // Without the range check, "(1,9)" would give 17, which is the code of adapter 2, ID 1.
  if (h >= kAddressableAdapters || i > 7) return -1;
  return h * 8 + i;
}

// ---- View menu --------------------------------------------------------------------------------------------

std::vector<FilterItem> BuildFilterItems(std::string_view setting, bool& allChecked) {
  // Only this exact spelling means everything; any other text is read as a list.
  allChecked = setting == "All";
  std::vector<std::string> entries;
  if (!allChecked) {
    size_t start = 0;
    // A start equal to the length is still valid for substr and gives one last empty part. Empty
    // parts are dropped, so "a;;b;" yields just a and b.
    while (start <= setting.size()) {
      size_t stop = setting.find(';', start);
      if (stop == std::string_view::npos) stop = setting.size();
      const std::string part = Trim(std::string(setting.substr(start, stop - start)));
      if (!part.empty()) entries.push_back(part);
      start = stop + 1;
    }
  }
  std::vector<FilterItem> out;
  // The entries are matched in a single pass and must stand in the table's order. With the table
  // a, b, c, the setting "a;c" checks both; with "c;a" only c is checked, because the cursor waits
  // for c while a goes by.
  size_t next = 0;
  for (const std::string& ext : GetFileTypeTable()) {
    if (ext.empty()) continue;
    FilterItem item;
    item.extension = ext;
    std::string name = FileTypeName(FileTypeFromExtension(ext));
    // A bracketed remark in the type name gives way to the extension: "Wave (PCM)" with extension
    // wav becomes "Wave (wav)". A type without a name shows the bare extension.
    if (const size_t paren = name.find('('); paren != std::string::npos) name.resize(paren);
    name = Trim(name);
    item.caption = name.empty() ? ext : name + " (" + ext + ")";
    if (allChecked) {
      item.checked = true;
    } else if (next < entries.size() && EqualNoCase(entries[next], ext)) {
      item.checked = true;
      ++next;
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace velunor::menus
