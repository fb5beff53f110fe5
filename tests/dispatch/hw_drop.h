// One item of a sampler medium dropped through the dispatcher, as the explorer hands it over: the item's
// path and kind, its list item (text, icon, tag), the destination node and the drop's kept target list
// (empty: none kept).
#pragma once

#include <string>
#include <vector>

#include "dispatch/distributor.h"
#include "dispatch/hwroutes.h"
#include "foundation/question.h"

namespace dispatchtest {

// item: the dragged item's path (its last part the list item's text unless text is given); sourceNode: the
// path of the node listing it (default: the item path). The drop's questions go to prompter.
inline uint8_t DropItem(velunor::Prompter& prompter, const std::string& item, int32_t kind, const std::string& dest,
                        int32_t destType, std::vector<int32_t> targets, int32_t icon = 0, const std::string& tag = "",
                        const std::string& text = "", const std::string& sourceNode = "", bool single = false) {
  using namespace velunor::dispatch;
  DispatchState& st = State();
  st = {};
  st.DragFileType = kind;
  if (!targets.empty()) {
    st.TargetTypes = std::move(targets);
    st.TargetTypesKept = true;
  }
  velunor::CDirectory source, destDir;
  source.Path = sourceNode.empty() ? item : sourceNode;
  destDir.Path = dest;
  destDir.FileType = destType;
  std::string path = item;
  std::string name = text.empty() ? item.substr(item.rfind('\\') + 1) : text;
  st.view.items.push_back({name, icon, tag, true});
  bool isSingle = single;
  velunor::PrompterAsker asker(prompter);
  return TDistributor(asker, source, destDir, path, name, isSingle);
}

// The same with the questions answered by their defaults.
inline uint8_t DropItem(const std::string& item, int32_t kind, const std::string& dest, int32_t destType,
                        std::vector<int32_t> targets, int32_t icon = 0, const std::string& tag = "",
                        const std::string& text = "", const std::string& sourceNode = "", bool single = false) {
  velunor::BatchPrompter batch;
  return DropItem(batch, item, kind, dest, destType, std::move(targets), icon, tag, text, sourceNode, single);
}

// The usual drop of one item onto a node of the given type with a kept target list.
inline uint8_t Drop(velunor::Prompter& prompter, const std::string& item, int32_t kind, const std::string& dest,
                    int32_t destType, std::vector<int32_t> targets) {
  return DropItem(prompter, item, kind, dest, destType, std::move(targets));
}
inline uint8_t Drop(const std::string& item, int32_t kind, const std::string& dest, int32_t destType,
                    std::vector<int32_t> targets) {
  velunor::BatchPrompter batch;
  return DropItem(batch, item, kind, dest, destType, std::move(targets));
}

// The program's routines for the life of a test, with every call of the replaced ones recorded in calls; the
// SMDI send is replaced from the start.
struct RecordingCallees {
  std::vector<std::string> calls;
  RecordingCallees() {
    velunor::dispatch::RestoreHardwareCallees();
    velunor::dispatch::Callees().sendSmdi = [this](velunor::Asker&, const std::string&, velunor::ByteBuffer&,
                                                   int32_t family, const velunor::SmdiCaption&) {
      calls.push_back("smdi " + std::to_string(family));
      return 2;
    };
  }
  ~RecordingCallees() { velunor::dispatch::RestoreHardwareCallees(); }
  RecordingCallees(const RecordingCallees&) = delete;
  RecordingCallees& operator=(const RecordingCallees&) = delete;
};

}  // namespace dispatchtest
