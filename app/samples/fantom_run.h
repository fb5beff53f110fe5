// The sample files that a translation creates in a Fantom sample folder (a card's Roland/Smpl, an archive's
// smplNNNN) are named by the folder's .svd only once the translation has written it. So that a run that
// ends without writing it (it failed, was cancelled, or was killed) leaves no sample that nothing names,
// each run keeps a list of the files it creates there: before a writer makes a new smplNNNN.wav (or .aif),
// its name goes into the run's list, the file ".velunor-run-PID" in the sample folder (one line a file).
//
// When the run ends, every listed file that the folder's .svd does not name is removed, and then the list.
// A list that a run left behind (its process is gone) is finished the same way by the next run into the
// folder, which also removes the writers' half-written temporary files there (".~vxXXXXXXXX.tmp",
// ".smplNNNN.wav.XXXXXX") while no other run is at work in the folder, and the whole-file writer's ones
// (".~vxXXXXXXXX.tmp") in the folder of the .svd while no other run is at work in any sample folder that
// shares it. Only listed files and those temporary files are ever removed, and only while the .svd can be
// read (a folder whose .svd cannot be read keeps everything): a sample the user put on the card, or one an
// earlier run's .svd names, stays.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/question.h"
#include "samples/fantom_index.h"

namespace velunor {

class Asker;

// The run of this process in one sample folder, from construction to destruction. Runs of one process in
// one folder nest: the outermost ends the run. Construction first finishes the lists that ended runs left
// in the folder. Nothing here throws from the destructor; failures to remove are logged.
class FantomSampleRun {
 public:
  // The index tells which files the folder's .svd names. The run lists read at either end show a long load
  // in the asker's status window.
  FantomSampleRun(Asker& asker, std::string folder, FantomIndex index);
  ~FantomSampleRun();
  FantomSampleRun(const FantomSampleRun&) = delete;
  FantomSampleRun& operator=(const FantomSampleRun&) = delete;

 private:
  Asker& asker_;
  std::string folder_;
};

// For the writers, before they create path as a new file: when path names a Fantom sample file (smplNNNN
// with .wav or .aif) in a folder with a run of this process, its name goes into the run's list. Throws
// velunor::Error when the list cannot be written (a full disk): the file is then not to be made.
void NoteNewFantomSampleFile(const std::string& path);
// The same writer could not make the file after all (the name was taken meanwhile): it leaves the list, so
// that the end of the run never removes a file that another writer made under the name.
void ForgetNewFantomSampleFile(const std::string& path);

// Finishes the lists that runs whose process is gone left in folder (above). Returns the number of files
// removed.
int FinishAbandonedFantomRuns(Asker& asker, const std::string& folder, const FantomIndex& index);

}  // namespace velunor
