#include "translate/driver_run.h"

#include <filesystem>

#include "foundation/folders.h"
#include "foundation/paths.h"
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

bool ObjectDriverRun::Open(const std::string& sourcePath, const ByteBuffer& image, std::string& name,
                           int32_t sourceType, int32_t& targetType, int32_t uniqueMode, int32_t fileLocation,
                           const std::string& destPath, std::unique_ptr<OutputObject>& out) {
  device = IsDevicePath(destPath);
  if (!device) before_.Take(destPath);
  ByteBuffer unread;  // GetEXSDir names the object from its arguments only
  outFolder = device ? GetTempFolder()
                     : WithSlash(GetEXSDir(sourcePath, unread, name, sourceType, targetType, uniqueMode, destPath));
  GetTargetExtensionAndStatus(targetType, extension, statusText);
  if (!out) {
    out = CreateOutputObject(targetType, sourceType, fileLocation, name, outFolder, image);
    if (!out) return false;
  }
  if (!device) {
    before_.Take(outFolder);
    madeOut_ = outFolder;
  }
  sampleFolder = device ? outFolder : GetTargetSampleFolder(outFolder, targetType, name, destPath);
  if (!device) madeSamples_ = sampleFolder;
  return true;
}

void ObjectDriverRun::OpenStatus(const std::string& text) {
  ShowStatus(1, text, true);
  status_ = true;
}

void ObjectDriverRun::NoteWritten(const WaveMap& map, const std::set<std::string>& before) {
  for (size_t row : map.FilledRows()) {
    const std::string& f = map.Get(row, 0);
    if (!f.empty() && !f.starts_with("Refers to") &&
        !before.count(std::filesystem::path(f).lexically_normal().string()))
      written.push_back(f);
  }
}

void ObjectDriverRun::UndoUnlessTaken(int32_t result) {
  if (result != kDriverDone && !anyAccepted) RemoveFoldersMade({madeSamples_, madeOut_}, written, before_);
}

}  // namespace velunor
