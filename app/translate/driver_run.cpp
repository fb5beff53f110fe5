/*
 * Carries the state of one translation from its folders to its clean-up. Open settles the folders
 * and keeps a record of what it made and what was there before; the caller then adds sample files
 * through NoteWritten and sets anyAccepted, and UndoUnlessTaken decides from all of these what to
 * remove and what to tell the user.
 */
#include "translate/driver_run.h"

#include <filesystem>

#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/paths.h"
#include "foundation/run_notes.h"
#include "foundation/status.h"
#include "translate/driver_frame.h"

namespace velunor {

ObjectDriverRun::ObjectDriverRun() {
  ReadMultisOptions(kontaktMultis, motifMultis);
  GetNamePrefixSuffix(prefix, suffix, nameMode);
}

ObjectDriverRun::~ObjectDriverRun() {
  if (status_) ShowStatus(-1);
}

bool ObjectDriverRun::Open(const OutputWriter& writer, const std::string& sourcePath, const ByteBuffer& image,
                           std::string& name, int32_t sourceType, int32_t& targetType, int32_t uniqueMode,
                           int32_t fileLocation, const std::string& destPath, std::unique_ptr<OutputObject>& out) {
  ByteBuffer unread;  // GetEXSDir names the object from its arguments only
  DriverFolders f;
  GetTargetExtensionAndStatus(targetType, extension, statusText);
  // On failure only the extension and status text have been set; the folder records stay empty.
  if (!PrepareDriverFolders(writer, sourcePath, unread, name, sourceType, sourceType, targetType, uniqueMode,
                            fileLocation, destPath, out, f, &image, &name))
    return false;
  target_ = targetType;
  device = f.device;
  outFolder = f.out;
  sampleFolder = f.samples;
  madeOut_ = f.madeOut;
  madeSamples_ = f.madeSamples;
  before_ = std::move(f.before);
  // The progress window's first line names the chosen format and where it goes.
  if (statusText.empty()) statusText = " to " + TargetDisplayName(targetType) + " format...";
  if (!outFolder.empty()) {
    const std::string where = " in " + RemoveBackslash(outFolder);
    // The folder goes in front of the closing dots: " to X format..." has 15 characters, so the
    // insertion is at 12. The size test comes first because the unsigned subtraction would wrap on
    // a shorter text.
    if (statusText.size() >= 3 && statusText.compare(statusText.size() - 3, 3, "...") == 0)
      statusText.insert(statusText.size() - 3, where);
    else
      statusText += where;
  }
  return true;
}

void ObjectDriverRun::OpenStatus(const std::string& text, bool withCancel) {
  ShowStatus(1, text, withCancel);
  status_ = true;
}

// Appends, so several sample steps can add to one list. The set must be taken before the step
// writes, or its new files would count as old ones and be kept.
void ObjectDriverRun::NoteWritten(const WaveMap& map, const std::set<std::string>& before) {
  const std::vector<std::string> made = NewSampleFiles(map, before);
  written.insert(written.end(), made.begin(), made.end());
}

// A target that writes both embedded and separate samples gives false.
bool ObjectDriverRun::ObjectsWrittenOneByOne(int32_t targetType) const {
  return !WritesEmbeddedSamples(targetType, kontaktMultis, motifMultis) && targetType != ft::kXv5080 &&
         WritesSeparateSamples(targetType, kontaktMultis, motifMultis);
}

void ObjectDriverRun::UndoUnlessTaken(int32_t result) {
  // One accepted object is enough to keep all files and folders, including samples of objects that
  // were not reached.
  if (result != kDriverDone && !anyAccepted) RemoveFoldersMade({madeSamples_, madeOut_}, written, before_);
  // A run the user stopped says at its end what it left behind.
  if (result == kDriverDone) return;
  if (!anyAccepted)
    NoteRunCancelled("nothing was written.");
  else if (ObjectsWrittenOneByOne(target_))
    NoteRunCancelled("the objects translated before the Cancel were kept in " + outFolder + ".");
  else
    NoteRunCancelled("the translated file was not written; any sample files written for it before the Cancel "
                     "were kept in " + sampleFolder + ".");
}

}  // namespace velunor
