/*
 * Turns list items into paths and feeds them to TDistributor, one call per item. The path
 * functions build the strings that name the items. TranslateDrop and TranslateDoubleClick take
 * finished paths and share the target types in State(). TargetTypesKept must be false before the
 * first item of a run, so both clear it.
 */
#include "dispatch/drop.h"

#include <algorithm>

#include "dispatch/distributor.h"
#include "foundation/dialogs.h"
#include "foundation/filetype_codes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/run_notes.h"
#include "foundation/status.h"

namespace velunor::dispatch {

namespace {
}

std::string DragPathOf(const CDirectory& sourceNode, const std::string& itemText, const std::string& itemTag) {
  // A prefix test on 17 characters, so nodes below "SCSI-ATAPI Drives" match too; PressedPathOf
  // compares the whole path.
  if (sourceNode.Path.substr(0, 17) == "SCSI-ATAPI Drives") return AddBackslash(itemTag);
  // With tag "C:\a.img" and text "Piano" the result is "{C:\a.img\Piano}\".
  if (sourceNode.FileType == ft::kVirtualDriveGroup) return "{" + AddBackslash(itemTag) + itemText + "}\\";
  return AddBackslash(sourceNode.Path) + itemText;
}

std::string PressedPathOf(const CDirectory& sourceNode, const std::string& itemText, const std::string& itemTag,
                          bool doubleClick) {
  if (sourceNode.Path == "SCSI-ATAPI Drives") {
    const size_t slash = itemTag.find_last_of('\\');
    // The tag "E:\Vol\Kick" gives "E:\Vol\"; a tag without a backslash gives an empty path.
    return slash == std::string::npos ? std::string() : itemTag.substr(0, slash + 1);
  }
  if (sourceNode.Path == "Virtual Drives") {
    if (!doubleClick) return LowerAscii(itemTag);
    const size_t brace = itemTag.find('}');
    // The tag "{C:\a.img}\Vol" gives "{C:\a.img}"; without a brace the whole tag is used.
    return brace == std::string::npos ? itemTag : itemTag.substr(0, brace + 1);
  }
  return AddBackslash(sourceNode.Path) + itemText;
}

DropOutcome TranslateDrop(Asker& asker, const CDirectory& sourceNode, const CDirectory& dropNode,
                          const std::vector<std::string>& paths, const std::vector<std::string>& names,
                          const DispatchServices& services) {
  DropOutcome outcome;
  const size_t count = std::min(paths.size(), names.size());
  if (count == 0) return outcome;
  bool single = count == 1;
  const RunNotesScope notes(asker);  // one report for all the items of the drop
  if (!single) ShowStatus(asker, 1, "Starting translation...");
  try {
    for (size_t i = 0; i < count; ++i) {
      // Fresh copies, because the dispatcher takes both strings by non-const reference and may
      // rewrite them.
      std::string path = paths[i], name = names[i];
      outcome.lastResult = TDistributor(asker, sourceNode, dropNode, path, name, single, services);
      ++outcome.calls;
      // Results 0, 2 and 255 let the loop go on to the next item.
      if (outcome.lastResult == dr::kFailed || outcome.lastResult == dr::kCancelled) break;
      if (CheckCancelPressed(asker)) break;
    }
  } catch (const ScriptedPrompter::UnexpectedPrompt&) {
    // The rethrow skips the cleanup after the try block, so it is done here first.
    if (!single) ShowStatus(asker, -1);
    State().TargetTypesKept = false;
    throw;
  } catch (const std::exception& e) {
    WriteLog(std::string("TV Drag-Drop Error Description: ") + e.what());
  }
  State().TargetTypesKept = false;
  if (!single) ShowStatus(asker, -1);
  WriteLog("   Returning from TDistributor Drop; " + std::to_string(outcome.lastResult));
  outcome.addLazyChild = outcome.lastResult == dr::kFinished;
  return outcome;
}

bool TranslateDoubleClick(Asker& asker, const CDirectory& sourceNode, const std::string& currentPath,
                          const std::string& itemText, uint8_t* result) {
  State().TargetTypesKept = false;
  static std::string lastFolder;  // the dialog starts where the user chose last
  const std::string folder = ChooseFolder(asker, lastFolder, kDoubleClickFolderPrompt);
  // An empty answer leaves lastFolder and *result untouched.
  if (folder.empty()) return false;
  lastFolder = folder;
  CDirectory dest;
  dest.Path = folder;
  State().TargetTypesKept = false;
  std::string path = currentPath, name = itemText;
  bool single = true;
  const uint8_t r = TDistributor(asker, sourceNode, dest, path, name, single);
  if (result) *result = r;
  return true;
}

}  // namespace velunor::dispatch
