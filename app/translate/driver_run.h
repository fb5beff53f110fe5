// The run of a driver that translates one source object: the option reads, the destination and sample
// folders, the output object, the status window, and, when the run ends without the output object having
// taken anything, the removal of what the run made (the sample files it wrote, the folders it created).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "translate/driver_folders.h"
#include "zones/driver_output.h"

namespace velunor {

class ObjectDriverRun {
 public:
  ObjectDriverRun();  // reads the multis flags and the name prefix and suffix
  ~ObjectDriverRun();  // closes the status window when the run opened it
  ObjectDriverRun(const ObjectDriverRun&) = delete;
  ObjectDriverRun& operator=(const ObjectDriverRun&) = delete;

  bool kontaktMultis = false, motifMultis = false;
  std::string prefix, suffix;
  int32_t nameMode = 0;
  bool device = false;          // the destination is a device or disk-image path
  std::string outFolder;        // where the output object writes (ends in '/')
  std::string sampleFolder;     // where the sample step writes
  std::string extension, statusText;
  std::vector<std::string> written;  // sample files this run wrote
  bool anyAccepted = false;          // an object the output object took

  // The destination folder (GetEXSDir with destPath as the base; name may be set by it), the target's
  // extension and status text, the output object when `out` is empty (made with writer), and the sample
  // folder. False when no output object could be made (it has told the user).
  bool Open(const OutputWriter& writer, const std::string& sourcePath, const ByteBuffer& image, std::string& name,
            int32_t sourceType, int32_t& targetType, int32_t uniqueMode, int32_t fileLocation,
            const std::string& destPath, std::unique_ptr<OutputObject>& out);
  void OpenStatus(const std::string& text, bool withCancel = true);
  // Notes the files of the map's column 0 that were not in the folder before the sample step.
  void NoteWritten(const WaveMap& map, const std::set<std::string>& before);
  // True when the target's objects are written one by one with their sample files beside them (not
  // gathered into files written later: embedded samples, the XV-5080's images), so that after a cancel or
  // failure the sample files of the objects not written go.
  bool ObjectsWrittenOneByOne(int32_t targetType) const;
  // After a run that ended with another result than done and had nothing taken: removes what it made.
  void UndoUnlessTaken(int32_t result);

 private:
  FolderSnapshot before_;
  std::string madeOut_, madeSamples_;
  int32_t target_ = 0;
  bool status_ = false;
};

}  // namespace velunor
