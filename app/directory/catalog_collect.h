// Collecting catalogue references of chosen list items: the files of the instrument and bank types below
// a chosen PC folder (searched recursively), a chosen file, a sample object on the Fantom card or in the
// archive, an object inside a sampler volume, and the objects of a whole volume or device (walked through
// the media listings). Each entry is a catalogue reference (MakeCatalogReference);
// files found below a chosen folder carry the folder in front: "~" + folder + "*" + reference.
//
// The collected text holds every entry followed by a zero character, and one more zero at its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "directory/cdirectory.h"

namespace velunor {

class Asker;

// The extensions (lower case, with the dot) searched for type set index (0 all 27 kinds, 1..16 one family
// each); empty for any other index.
const std::vector<std::string>& CatalogTypeSet(int index);

// One chosen item of the list under the listed node.
struct CatalogItem {
  std::string text;      // the name shown
  int32_t icon = 0;      // the list icon number
  int32_t tag = 0;       // the location the list item carries
  std::string realPath;  // the item's path on the medium (the window's GetRealPath of the item)
};

struct CatalogCollectResult {
  std::vector<std::string> entries;
  std::vector<std::string> skipped;  // items whose kind cannot be collected here, one log line each
  std::string Text() const;          // every entry with its zero, and the closing zero
};

// The progress display of a folder search: called with begin true and the line "Retrieving items from " +
// path + "; please wait..." before the search, with begin false after it.
using CatalogProgress = std::function<void(bool begin, const std::string& line)>;
// The progress of a walk of whole volumes and devices: a percentage and the line to show with it.
using CatalogPercent = std::function<void(int percent, const std::string& line)>;

// The entries of the sample objects below a node on sampler media, walked through its listing: Kurzweil
// folders (29) and Ensoniq directories (31) recursively; Ensoniq instruments (30), Kurzweil instruments
// (212) and objects of kind 8 in the long form "~" + folder + "*" + reference; kinds 15 and 13 as plain
// references. Appended to entries in listing order.
void CatalogDirectorySamples(Asker& asker, CDirectory& node, ListingContext* context, std::vector<std::string>& entries);

// Collects the entries of the items chosen under node, listing through the caller's context (its explorer;
// null: no tree). The cancel poll (CheckCancelPressed) after each
// searched folder ends the collection (cancelled is then set; the entries so far are kept).
CatalogCollectResult CollectCatalogReferences(Asker& asker, const CDirectory& node, ListingContext* context,
                                              const std::vector<CatalogItem>& items, int typeSet, bool& cancelled,
                                              const CatalogProgress& progress = {}, const CatalogPercent& percent = {});

}  // namespace velunor
