// Wiring of the key map, the grids, the search panel and the sample commands into the main window.
#include "ui/sample_views.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <tuple>

#include "directory/keymap.h"
#include "directory/sample_commands.h"
#include "directory/samplepaths.h"
#include "foundation/capture.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/dsp_engine.h"
#include "ui/explorer.h"
#include "ui/explorer_globals.h"
#include "ui/explorer_tree.h"
#include "ui/keymap_view.h"
#include "ui/main_window.h"
#include "ui/sample_grids.h"
#include "ui/search_panel.h"

namespace velunor::ui {

namespace {

// A command's failure is shown to the user (through the window's prompter) and logged; the window goes on.
template <class F>
void Guarded(MainWindow& window, const char* command, F&& f) {
  try {
    f();
  } catch (const Cancelled&) {
  } catch (const Error& e) {
    WriteLog(std::string(command) + ": " + e.description());
    PrompterAsker(window.prompter()).Message(e.description(), kOKOnly | kExclamation);
  }
}

// The capture of a file the user picks, as "Image.compressed" in the data folder, for support.
void WriteCompressedCapture(Prompter& prompter) {
  FileDialogRequest request;
  request.filter = "All Files (*.*)|*.*";
  const std::string file = prompter.ChooseFile(request);
  if (file.empty()) return;
  PrompterAsker asker(prompter);
  ByteBuffer image;
  if (LoadFile(asker, file, image) != 0) throw Error(err::kFileNotFound, "cannot read " + file, "Write Compressed File");
  WriteCaptureFile(asker, image, (DataFolder() / "Image.compressed").string());
}

std::string PlayerFile(MainWindow& w) {
  return w.wavePanel() ? w.wavePanel()->property("Tag").toString().toStdString() : std::string();
}

std::vector<QTreeWidgetItem*> SelectedItems(MainWindow& w) {
  std::vector<QTreeWidgetItem*> out;
  if (QTreeWidget* l = w.list())
    for (int i = 0; i < l->topLevelItemCount(); ++i)
      if (l->topLevelItem(i)->isSelected()) out.push_back(l->topLevelItem(i));
  return out;
}

std::string SelectedNodeFolder(MainWindow& w) {
  return FolderOfTreePath(&ExplorerTree::Of(w).explorer(), w.SelectedTreePath());
}

// The window's actions of a command (the popup menus' items of that name), or a new one when no menu
// has it yet; hidden marks a new action as hidden at design.
QList<QAction*> Command(MainWindow& w, const char* name, const char* caption, bool hidden = false) {
  QList<QAction*> found = w.findChildren<QAction*>(name);
  if (found.isEmpty()) {
    auto* a = new QAction(caption, &w);
    a->setObjectName(name);
    a->setVisible(!hidden);
    found.push_back(a);
  }
  return found;
}

template <class F>
void OnTriggered(MainWindow& w, const QList<QAction*>& actions, F f) {
  for (QAction* a : actions) QObject::connect(a, &QAction::triggered, &w, f);
}

}  // namespace

void RunSampleOperationCommand(MainWindow& window, int operation) {
  Guarded(window, "Sample operation", [&] {
    PrompterAsker asker(window.prompter());
    RunSampleOperation(asker, PlayerFile(window), operation);
  });
}

void RunSampleEditorCommand(MainWindow& window) {
  Guarded(window, "Sample Editor", [&] {
    std::vector<EditorItem> items;
    ExplorerTree& tree = ExplorerTree::Of(window);
    for (QTreeWidgetItem* it : SelectedItems(window)) {
      EditorItem e;
      e.text = it->text(0).toStdString();
      const int icon = it->data(0, CExplorer::kImageRole).toInt();
      const std::string ext = GetExtension(e.text);
      if (icon == sampleicon::kFileItem && (ext == ".wav" || ext == ".aif")) e.path = tree.GetRealPath(e.text);
      else e.path = PlayerFile(window);
      e.sampleTank = icon == sampleicon::kSampleTankSample;
      if (e.sampleTank) e.bank = StripExtension(SelectedNodeFolder(window));
      items.push_back(std::move(e));
    }
    PrompterAsker asker(window.prompter());
    RunSampleEditor(asker, items);
  });
}

void RunGigaEditorCommand(MainWindow& window, bool forListItems) {
  Guarded(window, "Giga Editor", [&] {
    std::vector<std::string> targets;
    const std::string& batch = ExplorerGlobals().BatchOutputFolder;
    const std::string folder = batch.empty() ? SelectedNodeFolder(window) : batch;
    if (!forListItems) {
      targets.push_back(folder);
    } else {
      for (QTreeWidgetItem* it : SelectedItems(window))
        targets.push_back(WithSlash(folder) + it->text(0).toStdString());
    }
    PrompterAsker asker(window.prompter());
    RunGigaEditor(asker, targets);
  });
}

void AttachSampleViews(MainWindow& window) {
  if (auto* map = qobject_cast<KeyMapView*>(window.keyMapView())) {
    map->SetCaption(window.findChild<QLabel*>("lblSamplePlayer"));
    map->SetPlaceOf(window.list());
  }
  AttachGridControls(window);
  new SearchPanel(window);

  static const std::pair<const char*, int> kOperations[] = {{"mnuPreEmphasis", dspop::kEmphasis},
                                                            {"mnuDeEmphasis", dspop::kDeEmphasis},
                                                            {"mnuNormalize", dspop::kNormalize},
                                                            {"mnuInvert", dspop::kInvert}};
  static const char* const kCaptions[] = {"&PreEmphasis", "&DeEmphasis", "&Normalize", "&Invert"};
  for (size_t i = 0; i < std::size(kOperations); ++i) {
    const int op = kOperations[i].second;
    OnTriggered(window, Command(window, kOperations[i].first, kCaptions[i]),
                [&window, op] { RunSampleOperationCommand(window, op); });
  }
  OnTriggered(window, Command(window, "mnuSampleEditor", "&Sample Editor"),
              [&window] { RunSampleEditorCommand(window); });
  OnTriggered(window, Command(window, "mnuGigaEditor", "Edit w/ GigaEdit"),
              [&window] { RunGigaEditorCommand(window, false); });
  OnTriggered(window, Command(window, "mnuFileGigaEditor", "Edit w/ GigaEdit", true),
              [&window] { RunGigaEditorCommand(window, true); });
  // "Extract Giga" opens its submenu of groups and instruments.
  auto* extract = new QMenu("E&xtract Giga", &window);
  for (const auto& [name, caption, kind] :
       {std::tuple{"mnuExtractGigaGroups", "&Groups", GigaExtraction::kGroups},
        {"mnuExtractGigaInst", "&Instruments", GigaExtraction::kInstruments}}) {
    QAction* a = extract->addAction(caption);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, &window, [&window, kind = kind] {
      Guarded(window, "Extract Giga", [&] {
        PrompterAsker asker(window.prompter());
        RunGigaExtraction(asker, kind, SelectedNodeFolder(window));
      });
    });
  }
  const QList<QAction*> extractItems = window.findChildren<QAction*>("mnuExtractGiga");
  if (extractItems.isEmpty()) extract->menuAction()->setObjectName("mnuExtractGiga");
  for (QAction* a : extractItems) a->setMenu(extract);
  OnTriggered(window, Command(window, "mnuExtractGigaInstrument", "Ex&tract Giga Instrument"),
              [&window] {
                Guarded(window, "Extract Giga", [&] {
                  PrompterAsker asker(window.prompter());
                  RunGigaExtraction(asker, GigaExtraction::kInstrument, SelectedNodeFolder(window));
                });
              });
  OnTriggered(window, Command(window, "mnuMachFiveCombiner", "&MachFive SoundBank Combiner"),
              [&window] {
                Guarded(window, "MachFive SoundBank Combiner", [&] {
                  PrompterAsker asker(window.prompter());
                  RunMachFiveCombiner(asker);
                });
              });
  OnTriggered(window, Command(window, "mnuCompressFile", "Write Compressed File", true),
              [&window] {
                Guarded(window, "Write Compressed File", [&] { WriteCompressedCapture(window.prompter()); });
              });
  OnTriggered(window, Command(window, "mnuLBL", "EDITLABEL", true), [&window] {
    if (QTreeWidget* t = window.tree())
      if (QTreeWidgetItem* node = t->currentItem()) t->editItem(node);
  });
}

}  // namespace velunor::ui
