// Shared pieces of the fuzz targets: a private data folder for the whole run, the program's services, an
// input written to a temporary file, a scratch folder for what an extractor writes, and a prompter that
// answers every question with its default for the life of one input.
//
// Every target defines LLVMFuzzerTestOneInput and asserts nothing but survival: a reader may throw
// velunor::Error (its clear error) or return a partial result, never crash, hang or leak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "foundation/prompts.h"
#include "foundation/question.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace velunor::fuzz {

namespace fs = std::filesystem;

// Once per process: VELUNOR_HOME in a fresh folder, the template file and libdurnix.so of this build, the
// program's services (extractors, device detection).
void InitOnce();

// The template file of this build (sampler.dat beside the program).
fs::path BuildTemplateFile();

// The folder of the run (removed at exit).
const fs::path& RunFolder();

// One input: a batch prompter for its questions, with a silent status sink for the status the runs show, and
// clears the log the readers write to, so that a long run neither grows
// memory nor fills the disk.
class InputScope {
 public:
  InputScope();
  ~InputScope();
  InputScope(const InputScope&) = delete;
  InputScope& operator=(const InputScope&) = delete;
  Prompter& prompter() { return prompter_; }
  Asker& asker() { return asker_; }

 private:
  BatchPrompter prompter_;
  SilentStatusSink sink_;
  PrompterAsker asker_{prompter_};
  InputScope* outer_ = nullptr;  // the input scope this one is nested in, if any
};

// The asker of the readers and extractors a target calls: each question goes to the batch prompter of the
// innermost input scope alive (outside any, to a batch prompter of the harness's own).
Asker& Questions();

// The bytes as a file of the run folder with that file name (the extension decides what some readers
// expect); removed with the object.
class InputFile {
 public:
  InputFile(std::span<const uint8_t> bytes, const std::string& fileName);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// An empty folder for extractor output, removed with its contents with the object. path() ends in '/'.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Splits an input into a leading selector byte and the rest (0 and the whole input when it is empty).
struct Selected {
  uint8_t selector = 0;
  std::span<const uint8_t> rest;
};
Selected TakeSelector(const uint8_t* data, size_t size);

}  // namespace velunor::fuzz
