// Renames and deletes inside sampler media, as the explorer's label edit and Delete key make them.
#include <filesystem>
#include <iostream>
#include <string>

#include "devices/blocks.h"
#include "directory/cdirectory.h"
#include "directory/item_paths.h"
#include "directory/listing.h"
#include "dispatch/media_edits.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"

namespace {

using velunor::CDirectory;
using velunor::DirectoryPtr;

// The path as list prints it, or an inner path of the image.
std::string FullPath(const std::string& image, const std::string& path) {
  if (!path.empty() && path[0] == '{') return path;
  const std::string top = "{" + probe::PcPath(image) + "}";
  return path.empty() ? top : top + "\\" + path;
}

// The node a path names, found as list finds it (directory/item_paths.h); the container that lists it goes
// to parent. The top itself carries its family code, as the window's device node does.
DirectoryPtr Resolve(velunor::Asker& asker, const std::string& image, const std::string& arg, DirectoryPtr* parent) {
  const std::string full = FullPath(image, arg);
  if (full.find('}') == std::string::npos) throw velunor::Error(53, arg + " is no image path", "edit");
  const velunor::ResolvedItem found = velunor::ResolveItemPath(asker, full);
  DirectoryPtr container = found.parent;
  if (container && !container->Path.empty() && container->Path.back() == '}') {
    auto withFamily = std::make_shared<CDirectory>(*container);
    withFamily->FileType = velunor::FamilyOfTreePath(asker, container->Path);
    container = withFamily;
  }
  if (parent) *parent = container;
  return found.node;
}

int Rename(const probe::Args& a) {
  if (a.size() != 3) return probe::Fail("usage: rename IMAGE PATH NEWNAME");
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  try {
    DirectoryPtr container;
    const DirectoryPtr item = Resolve(asker, a[0], a[1], &container);
    if (!container) return probe::Fail("the medium itself has no name to change");
    const velunor::MediaRename r = velunor::RenameMediaItem(asker, *container, *item, a[2]);
    std::cout << r.stored << '\n';
    return 0;
  } catch (const velunor::Error& e) {
    return probe::Fail(e.description());
  }
}

// Yes or OK to the delete question only when allowed; every other message is acknowledged.
class DeleteAnswers : public velunor::BatchPrompter {
 public:
  explicit DeleteAnswers(bool yes) : yes_(yes) {}
  int Message(std::string_view text, int flags, std::string_view title) override {
    const int buttons = flags & 7;
    if (buttons == velunor::kYesNo) {
      BatchPrompter::Message(text, flags, title);
      return yes_ ? velunor::kYes : velunor::kNo;
    }
    if (buttons == velunor::kOKCancel) {
      BatchPrompter::Message(text, flags, title);
      return yes_ ? velunor::kOK : velunor::kCancel;
    }
    return BatchPrompter::Message(text, flags, title);
  }

 private:
  bool yes_;
};

int Delete(const probe::Args& a) {
  bool yes = false;
  probe::Args pos;
  for (const std::string& s : a) (s == "--yes" ? (void)(yes = true) : pos.push_back(s));
  if (pos.size() != 2) return probe::Fail("usage: delete IMAGE PATH [--yes]");
  DeleteAnswers answers(yes);
  velunor::PrompterAsker asker(answers);
  try {
    const DirectoryPtr node = Resolve(asker, pos[0], pos[1], nullptr);
    switch (velunor::DeleteMediaNode(asker, *node)) {
      case velunor::MediaDelete::kNotDeletable:
        return probe::Fail(node->Path + " cannot be deleted");
      case velunor::MediaDelete::kDeclined:
        std::cout << "declined\n";
        return 0;
      default:
        std::cout << "deleted\n";
        return 0;
    }
  } catch (const velunor::Error& e) {
    return probe::Fail(e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("rename",
                      "IMAGE PATH NEWNAME -- stores a new name for the object at PATH (as list prints it, or "
                      "inside IMAGE) on the medium or in its file; prints the name as stored",
                      Rename);
VELUNOR_PROBE_COMMAND("delete",
                      "IMAGE PATH [--yes] -- deletes the object at PATH from the medium after its question, "
                      "answered Yes only with --yes; prints deleted or declined",
                      Delete);
