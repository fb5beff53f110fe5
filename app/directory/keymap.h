// CKeyMap: the key map of the listed instrument. Every sample reference of the instrument (its key range,
// velocity range, sample name and start block) becomes a rectangle on a key-by-velocity plane with a
// keyboard strip down its left edge. The listers fill it (Init, DrawSampleRef per zone, DrawAllSampleRefs)
// and hide it at the start of every listing (DeInit); the window draws what KeyMapScene describes and
// turns mouse positions into queries (QueryAt).
//
// Plane coordinates: x from -13 (left edge) to 127 (right edge); x 0..128 is velocity, x < 0 the keyboard
// strip. y from N (top edge) down to -1 (bottom edge), N = max(highest HiKey - LoKey, 24); the row of key k
// spans y from k - LoKey - 1 to k - LoKey.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/wavfileinfo.h"

namespace velunor {

inline constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

struct KeyMapColour {
  int r = 0, g = 0, b = 0;
  bool operator==(const KeyMapColour&) const = default;
};
inline constexpr KeyMapColour kKeyMapOutline{175, 175, 175};
inline constexpr KeyMapColour kKeyMapSelected{225, 75, 70};

// A rectangle in plane coordinates: x from left to right, y from top down to bottom.
struct KeyMapBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct KeyMapKey {
  int32_t key = 0;
  bool black = false;
  KeyMapBox box;
  std::string label;    // the key's note name
  double labelLeft = 0;  // where its label goes (plane coordinates of the label's top-left corner)
  double labelTop = 0;
};

struct KeyMapRefBox {
  KeyMapBox box;
  KeyMapColour fill;
};

// What the window draws for the map as it stands.
struct KeyMapScene {
  int32_t loKey = 0;
  int32_t hiKey = 0;
  int32_t rows = 24;  // N
  int32_t fontSize = 6;
  std::vector<KeyMapKey> keys;     // white keys first, then black keys (black ones are drawn over them)
  std::vector<KeyMapRefBox> refs;  // in list order
};

// The fill of a reference: blue 128 + HiKey x 192 / 127 (whole part), at most 255.
KeyMapColour KeyMapRefColour(const CWAVFileInfo& ref);
// The box of a reference on a map whose lowest key is mapLoKey.
KeyMapBox KeyMapRefRect(const CWAVFileInfo& ref, int32_t mapLoKey);

class CKeyMap {
 public:
  // What the window is told: show the scene (drawn), hide the map, or highlight the selected reference.
  enum class Change { Hidden, Cleared, Drawn, Selected };
  using Observer = std::function<void(const CKeyMap&, Change)>;

  explicit CKeyMap(bool viewOn = true) : viewOn_(viewOn) {}

  int32_t FileType() const { return fileType_; }
  int32_t LoKey() const { return loKey_; }
  bool ViewOn() const { return viewOn_; }
  bool Visible() const { return visible_; }
  int32_t Selected() const { return selected_; }
  const std::vector<std::shared_ptr<CWAVFileInfo>>& Refs() const { return refs_; }
  const KeyMapScene& Scene() const { return scene_; }

  void DeInit();
  // Stores the file type and forgets the selection; with the view on also empties the list and shows the
  // cleared map.
  void Init(int32_t fileType);
  // Appends the reference (held, not copied: a later change of the object shows at the next drawing).
  void DrawSampleRef(std::shared_ptr<CWAVFileInfo> ref);
  void DrawSampleRef(const CWAVFileInfo& ref) { DrawSampleRef(std::make_shared<CWAVFileInfo>(ref)); }
  // Lays out the whole map; nothing with an empty list or the view off.
  void DrawAllSampleRefs();

  // The first reference whose key and velocity ranges both contain the query's. On a match: name, start
  // block, file type and the query's four range fields are set, and with purpose 1 (a selection) the match
  // becomes the selected reference and lowestKey the map's LoKey. False and nothing set without a match.
  bool GetRef(CWAVFileInfo& query, std::string& name, int32_t& startBlock, int32_t& fileType, int32_t& lowestKey,
              int purpose);
  // The neighbour of the selected reference in the direction of an arrow key (kKeyLeft..kKeyDown).
  bool GetNextRef(CWAVFileInfo& out, int keyCode) const;

  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  void Notify(Change c) const {
    if (observer_) observer_(*this, c);
  }

  int32_t fileType_ = 0;
  int32_t loKey_ = 0;
  bool viewOn_ = true;
  bool visible_ = false;
  int32_t selected_ = -1;
  std::vector<std::shared_ptr<CWAVFileInfo>> refs_;
  KeyMapScene scene_;
  Observer observer_;
};

// The program's one key map, made on first use with the view on (the window's view of it makes it when the
// window is built).
CKeyMap& TheKeyMap();

// The query of a plane point: key LoKey + ceil(y), velocity floor(x), both ends of each range set alike.
CWAVFileInfo KeyMapQueryAt(int32_t mapLoKey, double x, double y);

}  // namespace velunor
