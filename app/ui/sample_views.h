// The sample views and commands of the main window: the key map picture, the cell controls of the grids,
// the filter box and search panel, and the commands on single samples, Giga files and MachFive banks.
//
// The sample commands answer the window's actions of their names (mnuPreEmphasis, mnuDeEmphasis,
// mnuNormalize, mnuInvert, mnuSampleEditor, mnuGigaEditor, mnuFileGigaEditor, mnuExtractGiga with its
// submenu mnuExtractGigaGroups and mnuExtractGigaInst, mnuExtractGigaInstrument, mnuMachFiveCombiner,
// mnuCompressFile, mnuLBL): the popup menus' items, or actions of the window made here when no menu has
// one. The wave player's sample file is the "Tag" property of the wave panel.
#pragma once

#include <string>
#include <vector>

class QAction;

namespace velunor::ui {

class MainWindow;

// Wires everything above into a freshly built window (its constructor calls it once).
void AttachSampleViews(MainWindow& window);

// The command handlers, for the actions and tests.
void RunSampleOperationCommand(MainWindow& window, int operation);
void RunSampleEditorCommand(MainWindow& window);
void RunGigaEditorCommand(MainWindow& window, bool forListItems);

}  // namespace velunor::ui
