// velunor-probe popup PATH [--node TEXT] [--developer]
// The program's own popup items for the item at PATH (a folder or a file, which need not exist), as they
// stand above the shell's "P&roperties": one TSV row per item, depth first: depth, command id, state
// (enabled, grayed, separator), caption. --node gives the text of the tree's selected node.
#include <iostream>

#include "dispatch/popup_items.h"
#include "probe.h"

namespace {

using velunor::dispatch::PopupItem;

void Print(const velunor::dispatch::PopupMenu& menu, int depth) {
  for (const PopupItem& item : menu) {
    const char* state = item.kind == PopupItem::Kind::Separator ? "separator" : item.grayed ? "grayed" : "enabled";
    std::cout << depth << '\t' << item.id << '\t' << state << '\t' << item.caption << '\n';
    Print(item.children, depth + 1);
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("popup", "PATH [--node TEXT] [--developer] -- prints the own popup items as TSV",
                      [](const probe::Args& args) {
                        velunor::dispatch::PopupContext context;
                        for (size_t i = 0; i < args.size(); ++i) {
                          if (args[i] == "--node" && i + 1 < args.size())
                            context.treeNodeText = args[++i];
                          else if (args[i] == "--developer")
                            context.developer = true;
                          else
                            context.path = probe::PcPath(args[i]);
                        }
                        if (context.path.empty()) return probe::Fail("popup: no path given");
                        // The shell's own last item, above which the own items go; not printed.
                        velunor::dispatch::PopupMenu menu(1);
                        menu[0].caption = "P&roperties";
                        velunor::dispatch::AddOwnMenuItems(menu, context);
                        menu.pop_back();
                        Print(menu, 0);
                        return 0;
                      });
