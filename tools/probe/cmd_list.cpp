// The listing command of the directory model: the children of any tree path, as the tree or the list pane
// shows them.
#include <filesystem>
#include <iostream>
#include <string>

#include "devices/detect.h"
#include "directory/cdirectory.h"
#include "directory/item_paths.h"
#include "directory/list_rows.h"
#include "directory/listing.h"
#include "directory/walk_media.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"
#include "roland/fantom/fantom_card.h"

namespace {


// A field of one TSV row: tabs and line breaks written as \t, \n, \r.
std::string Field(const std::string& text) { return velunor::EscapeItemControls(text); }

// Options may stand anywhere among the arguments. Whatever is not one of the three counts as
// positional, so a mistyped --item is taken for a path or trips the count check. The path is
// resolved to a node, the node's children are read in one of two ways, and each child that is not
// null becomes one row.
int List(const probe::Args& a) {
  bool items = false, detail = false, columns = false;
  std::vector<std::string> positional;
  for (const std::string& s : a) {
    // --columns switches the list pane's listing on by itself, since the texts it adds are those
    // of list pane rows.
    if (s == "--items") items = true;
    else if (s == "--detail") detail = true;
    else if (s == "--columns") items = columns = true;
    else positional.push_back(s);
  }
  if (positional.empty() || positional.size() > 2) return probe::Fail("usage: list PATH [INNER] [--items] [--detail] [--columns]");
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  try {
    const velunor::ResolvedItem item =
        velunor::ResolveItemPath(asker, positional[0], positional.size() == 2 ? positional[1] : std::string());
    const velunor::DirectoryPtr node = item.node;
    velunor::DirectoryList children;
    // The window's tree and list pane read the same two listings (here without a tree).
    children = items ? velunor::ListPaneItems(asker, *node, nullptr) : velunor::TreeChildrenOfNode(asker, *node, nullptr);
    // Built for the whole list in one call, because the #2 or #3 after a name depends on the
    // siblings before it. The result runs parallel to children, so neither may be filtered or
    // sorted alone afterwards.
    const std::vector<std::string> paths = velunor::PrintedChildPaths(asker, item.printed, *node, children, items);
    for (size_t i = 0; i < children.size(); ++i) {
      const velunor::DirectoryPtr& c = children[i];
      // Skipping a null entry here leaves i in step, so paths[i] still belongs to children[i].
      if (!c) continue;
      std::cout << paths[i] << '\t' << c->FileType << '\t' << c->FileSize << '\t' << Field(c->Name);
      // These four fields come before the column texts: with --detail the first column text is
      // field 9 of the row, without it field 5.
      if (detail)
        std::cout << '\t' << c->FileLoc << '\t' << c->ParentLoc << '\t' << c->VolLoc << '\t' << Field(c->UserString);
      if (columns) {
        std::vector<std::string> texts = velunor::ListRowFor(asker, *node, *c).values;
        // On nodes whose rows carry a tag, the last value is dropped and not printed. The empty
        // check matters because pop_back on an empty vector is undefined.
        if (velunor::ListRowCarriesTag(*node) && !texts.empty()) texts.pop_back();
        for (const std::string& t : texts) std::cout << '\t' << Field(t);
      }
      std::cout << '\n';
    }
    return 0;
  } catch (const velunor::Error& e) {
    // Rows are printed as they are made, so an Error in mid-loop leaves the earlier ones on
    // standard output; the return value tells whether the listing is complete.
    return probe::Fail(e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("list",
                      "PATH [INNER] [--items] [--detail] [--columns] -- children of a tree path (a folder, a root such as "
                      "\"My Computer\", a device or image path {IMAGE}\\INNER; IMAGE INNER means the same) as "
                      "TSV: path, type code, size, name; --items as the list pane shows them; --detail adds "
                      "FileLoc, ParentLoc, VolLoc and the user string; --columns (with --items) adds the texts of the list "
                      "pane's columns after the name (size, type, date or data, ...). Tabs and line breaks in a field read "
                      "\\t, \\n, \\r; a \\ inside a name of a path reads \\\\, so that every path "
                      "printed can be given back; of siblings whose paths would read alike (a folder and an object of "
                      "one name) the second prints #2 after its name, the third #3, and so on",
                      List);
