// The key map's references, its layout on the key-by-velocity plane and the neighbour search of the
// arrow keys.
#include "directory/keymap.h"

#include <algorithm>
#include <cmath>

#include "foundation/notes.h"

namespace velunor {

namespace {

bool IsBlackKey(int pitchClass) {
  return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// Compares keys only; velocity is left to the caller. A zone reaching even one key beyond the
// selection does not count.
bool Inside(const CWAVFileInfo& r, const CWAVFileInfo& sel) { return r.LoKey >= sel.LoKey && r.HiKey <= sel.HiKey; }

}  // namespace

KeyMapColour KeyMapRefColour(const CWAVFileInfo& ref) {
  // HiKey 60 gives 128 + 90 = 218; from HiKey 85 upwards the sum passes 255 and the clamp holds it
  // there.
  const int blue = 128 + static_cast<int>(std::floor(ref.HiKey * 192.0 / 127.0));
  return {0, 0, std::clamp(blue, 0, 255)};
}

KeyMapBox KeyMapRefRect(const CWAVFileInfo& ref, int32_t mapLoKey) {
  // The added and subtracted 1 make both ranges inclusive: on a map starting at key 36, keys 48 to
  // 59 with velocity 0 to 127 give left 0, top 23, right 128, bottom 11, which is twelve rows.
  return {double(ref.LoVel), double(ref.HiKey - mapLoKey), double(ref.HiVel + 1), double(ref.LoKey - mapLoKey - 1)};
}

CWAVFileInfo KeyMapQueryAt(int32_t mapLoKey, double x, double y) {
  CWAVFileInfo q;
  // Rounding up matches rows that extend downwards from k - LoKey: with mapLoKey 36, y 11.3
  // becomes 12 and so key 48.
  q.LoKey = q.HiKey = mapLoKey + static_cast<int32_t>(std::ceil(y));
  q.LoVel = q.HiVel = static_cast<int32_t>(std::floor(x));
  return q;
}

CKeyMap& TheKeyMap() {
  static CKeyMap map;
  return map;
}

void CKeyMap::DeInit() {
  visible_ = false;
  Notify(Change::Hidden);
}

void CKeyMap::Init(int32_t fileType) {
  fileType_ = fileType;
  // The selection is an index into the list, so it is dropped even when the view is off.
  selected_ = -1;
  if (!viewOn_) return;
  refs_.clear();
  scene_ = KeyMapScene{};
  visible_ = true;
  Notify(Change::Cleared);
}

void CKeyMap::DrawSampleRef(std::shared_ptr<CWAVFileInfo> ref) {
  // Null is dropped here because the layout and the searches dereference every entry unchecked.
  if (ref) refs_.push_back(std::move(ref));
}

void CKeyMap::DrawAllSampleRefs() {
  if (refs_.empty() || !viewOn_) return;
  int32_t lo = 128, hi = 0;
  for (const auto& r : refs_) {
    lo = std::min(lo, r->LoKey);
    hi = std::max(hi, r->HiKey);
  }
  loKey_ = lo;
  KeyMapScene s;
  s.loKey = lo;
  s.hiKey = hi;
  s.rows = std::max(hi - lo, 24);
  s.fontSize = s.rows < 37 ? 6 : s.rows < 48 ? 5 : 4;

  // White keys first; the black keys lie over their edges.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t k = lo; k <= hi; ++k) {
      // The second modulo keeps the result in 0 to 11 for negative keys as well: -1 gives 11.
      const int pc = ((k % 12) + 12) % 12;
      const bool black = IsBlackKey(pc);
      if (black != (pass == 1)) continue;
      const double r = k - lo;
      KeyMapKey key;
      key.key = k;
      key.black = black;
      key.label = NoteName(k);
      key.labelTop = r;
      if (black) {
        key.box = {-13, r, -6, r - 1};
        key.labelLeft = -11;
      } else {
        key.labelLeft = -5;
        // E and B have no black key above, C and F none below. A white key reaches half a row
        // under each black neighbour, and its label shifts by a quarter row to stay level with the
        // key's middle.
        if (pc == 4 || pc == 11) {
          key.box = {-13, r, 0.5, r - 1.5};
          key.labelTop = r - 0.25;
        } else if (pc == 0 || pc == 5) {
          key.box = {-13, r + 0.5, 0.5, r - 1};
          key.labelTop = r + 0.25;
        } else {
          key.box = {-13, r + 0.5, 0.5, r - 1.5};
        }
      }
      s.keys.push_back(std::move(key));
    }
  }
  // Keeps the order of refs_, so the selected index fits both lists.
  for (const auto& r : refs_) s.refs.push_back({KeyMapRefRect(*r, lo), KeyMapRefColour(*r)});
  scene_ = std::move(s);
  visible_ = true;
  Notify(Change::Drawn);
}

bool CKeyMap::GetRef(CWAVFileInfo& query, std::string& name, int32_t& startBlock, int32_t& fileType,
                     int32_t& lowestKey, int purpose) {
  for (size_t i = 0; i < refs_.size(); ++i) {
    const CWAVFileInfo& r = *refs_[i];
    // When zones overlap, the one added first wins.
    if (query.LoKey < r.LoKey || query.HiKey > r.HiKey || query.LoVel < r.LoVel || query.HiVel > r.HiVel) continue;
    name = r.Name;
    startBlock = r.SS;
    fileType = fileType_;
    // The query is widened to the zone's full ranges, so a caller must set it anew before the next
    // search.
    query.LoKey = r.LoKey;
    query.HiKey = r.HiKey;
    query.LoVel = r.LoVel;
    query.HiVel = r.HiVel;
    if (purpose == 1) {
      lowestKey = loKey_;
      selected_ = static_cast<int32_t>(i);
      Notify(Change::Selected);
    }
    return true;
  }
  return false;
}

bool CKeyMap::GetNextRef(CWAVFileInfo& out, int keyCode) const {
  // Guards against no selection and against an index beyond the present list.
  if (selected_ < 0 || size_t(selected_) >= refs_.size()) return false;
  const CWAVFileInfo& sel = *refs_[size_t(selected_)];
  const CWAVFileInfo* best = nullptr;
  for (size_t i = 0; i < refs_.size(); ++i) {
    if (int32_t(i) == selected_) continue;
    const CWAVFileInfo& r = *refs_[i];
    switch (keyCode) {
      case kKeyUp:
        // Velocity plays no part in vertical moves. From keys 48 to 59, zones starting at 60 and
        // 72 yield the one at 60; on a tie the earlier entry stays.
        if (r.LoKey > sel.HiKey && (!best || r.LoKey < best->LoKey)) best = &r;
        break;
      case kKeyDown:
        if (r.HiKey < sel.LoKey && (!best || r.HiKey > best->HiKey)) best = &r;
        break;
      case kKeyRight:
        if (Inside(r, sel) && r.LoVel > sel.HiVel && (!best || r.LoVel < best->LoVel)) best = &r;
        break;
      case kKeyLeft:
        if (Inside(r, sel) && r.HiVel < sel.LoVel && (!best || r.HiVel > best->HiVel)) best = &r;
        break;
      default:
        return false;
    }
  }
  if (!best) return false;
  out.Copy(*best);
  return true;
}

}  // namespace velunor
