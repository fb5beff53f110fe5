// The explorer's icon tables.
#include "directory/explorericons.h"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"

namespace velunor {

namespace {

struct IconCodes {
  int32_t icon;
  std::initializer_list<int32_t> codes;
};

// The list's table: icon, then the codes that show it. Ranges are spelled out.
const std::map<int32_t, int32_t>& ListTable() {
  static const std::map<int32_t, int32_t> table = [] {
    const IconCodes rows[] = {
        {1, {29, 254, 302, 310, 311, 312, 313, 318, 319, 320, 321, 340}}, {4, {3}}, {6, {5}}, {7, {2}},
        {10, {10}}, {11, {11}}, {12, {12}}, {13, {13}}, {14, {14}}, {15, {15}}, {16, {337}}, {17, {336}},
        {18, {202, 299}}, {19, {198, 199, 335, 350, 354}}, {20, {203, 204}}, {21, {192, 194}}, {22, {193, 195}},
        {23, {215, 331}}, {25, {32, 205, 326}}, {28, {33}}, {29, {41, 45, 48, 51, 55}}, {30, {34, 35}},
        {31, {36, 37, 200}}, {32, {31}}, {34, {44, 210, 222}}, {35, {40, 209, 276, 277, 306}}, {36, {307}},
        {37, {308}}, {38, {42, 46, 49, 52, 56}}, {39, {30}}, {40, {60}}, {41, {61}}, {42, {62, 264}}, {43, {63}},
        {44, {64}}, {45, {206}}, {46, {221}}, {47, {207, 208}}, {50, {43}}, {55, {17, 220}},
        {56, {65, 66, 67, 68, 69}}, {58, {212, 213, 214}}, {61, {38, 266}}, {62, {196, 227}}, {63, {228, 234}},
        {64, {225}}, {65, {23}}, {66, {18, 22, 232, 233}}, {67, {19, 20}}, {68, {237, 238}}, {69, {21, 235, 236}},
        {70, {239}}, {71, {241}}, {72, {242}}, {73, {243}}, {74, {244}}, {75, {245}}, {76, {246, 260}},
        {77, {247}}, {78, {248}}, {79, {249}}, {80, {250}}, {81, {251}}, {82, {257}}, {83, {256, 342}},
        {84, {258}}, {85, {252, 253}}, {86, {216}}, {87, {217}}, {88, {16}}, {89, {24, 89}}, {90, {25, 90}},
        {91, {261}}, {92, {262}}, {93, {26, 93}}, {94, {265}}, {95, {338}}, {98, {267}}, {99, {268}},
        {100, {269}}, {101, {275, 351}}, {104, {273}}, {105, {270}}, {106, {223, 224, 274}}, {107, {201, 259}},
        {109, {263}}, {110, {278}}, {111, {47}}, {112, {283}}, {114, {280}}, {115, {281}}, {116, {282}},
        {117, {284}}, {118, {285}}, {119, {286}}, {120, {287}}, {121, {288}}, {122, {291}}, {123, {292}},
        {124, {293}}, {125, {294}}, {127, {298}}, {128, {295}}, {129, {296}}, {130, {301}},
        {132, {271, 272, 333, 334, 375}}, {135, {8}}, {138, {279, 314, 315, 316, 317, 376}}, {140, {9, 140}},
        {141, {4}}, {142, {305, 322, 323, 324}}, {143, {300, 343, 344}}, {144, {325}}, {145, {348, 349}},
        {147, {345}}, {148, {346}}, {149, {353}}, {150, {357}}, {151, {358}}, {152, {355}}, {153, {356}},
        {154, {154, 352}}, {155, {303}}, {157, {360}}, {158, {365}}, {159, {361}}, {161, {363}}, {162, {362}},
        {163, {27, 163}}, {164, {54}}, {165, {297}}};
    std::map<int32_t, int32_t> t;
    for (const IconCodes& r : rows)
      for (int32_t c : r.codes) t.emplace(c, r.icon);
    return t;
  }();
  return table;
}

bool IsFolder(std::string_view path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(std::filesystem::path(std::string(path)), ec);
}

// A Roland image names its own icon: byte 16 of the file less 24 (0 when the byte cannot be read).
int32_t RolandImageIcon(std::string_view path) {
  ByteBuffer head;
  if (LoadFile(path, head, 0, 32) != 0 || head.size() < 17) return 0;
  return int32_t(head[16]) - 24;
}

int32_t FolderOrDefault(int32_t fileType, std::string_view fullPath) {
  return fileType == 29 || IsFolder(fullPath) ? kClosedFolderIcon : kDefaultItemIcon;
}

}  // namespace

int32_t ListItemIcon(int32_t fileType, std::string_view text, std::string_view fullPath) {
  if (fileType == 211) return RolandImageIcon(fullPath);
  if (fileType == 2 && text == kFloppyText) return 5;
  const auto& t = ListTable();
  if (const auto it = t.find(fileType); it != t.end()) return it->second;
  return IsFolder(fullPath) ? kClosedFolderIcon : kDefaultItemIcon;
}

int32_t FileTypeIcon(int32_t fileType, std::string_view fullPath, int iconType) {
  int32_t icon = 0;
  switch (fileType) {
    case 31: case 43: case 65: case 66: case 67: case 68: case 69: icon = 1; break;
    case 36: case 37: case 42: case 52: icon = 15; break;
    case 33: icon = iconType == 1 ? 28 : 26; break;
    case 34: case 35: icon = iconType == 1 ? 29 : iconType == 2 ? 27 : 30; break;
    case 2: case 3: case 4: case 5: case 38: case 46: case 47: case 48: case 49: case 55: case 56: case 89:
    case 90: case 93: case 140: case 154: case 163: case 198: case 199: case 266: case 307: case 308: case 336:
    case 337: case 338: case 350:
      icon = FolderOrDefault(fileType, fullPath);
      break;
    case 211: icon = RolandImageIcon(fullPath); break;
    default: {
      const auto& t = ListTable();
      const auto it = t.find(fileType);
      icon = it != t.end() ? it->second : FolderOrDefault(fileType, fullPath);
    }
  }
  return icon == 0 ? kDefaultItemIcon : icon;
}

int32_t IconToFileType(int32_t icon, int32_t selectedNodeImage, std::string_view selectedItemText) {
  switch (icon) {
    case 1: return 29;
    case 13: return 13;
    case 18: return 202;
    case 22: return 192;
    case 28: return 33;
    case 29: return selectedNodeImage == 34 ? 45 : 41;
    case 30: return 35;
    case 31: return 37;
    case 32: return 31;
    case 34: return 44;
    case 35: return 40;
    case 37: return 308;
    case 38: return 42;
    case 39: return 3;
    case 40: case 41: case 42: case 43: case 44: return icon + 20;
    case 50: return 43;
    case 56:
    case 57:
      if (selectedItemText == "Volumes") return 65;
      if (selectedItemText == "Performances") return 66;
      if (selectedItemText == "Patches") return 67;
      if (selectedItemText == "Partials") return 68;
      return 0;
    case 58: return 212;
    case 62: return 227;
    case 63: return 228;
    case 64: return 225;
    case 68: return 237;
    case 70: return 239;
    case 71: return 241;
    case 101: return 275;
    case 106: return 274;
    default: return 0;
  }
}

}  // namespace velunor
