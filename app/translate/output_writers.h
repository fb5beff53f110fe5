// The program's output objects by target type, as one ordered list. A translation's output object takes its
// writer when the driver sets the target type: the first entry of the list that writes that type, the last
// entry when none does. Nothing wraps anything: the order of the list is the whole rule.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zones/driver_output.h"

namespace velunor {

class OutputWriters {
 public:
  using Factory = std::function<std::unique_ptr<OutputObject>(Asker& asker)>;
  using Takes = std::function<bool(int32_t targetType)>;

  // Appends a writer. A writer added with wholeRun is chosen only for the object's first target type and then
  // takes every later call of that object; the others are chosen afresh at each SetType (each time a new
  // object of theirs).
  void Add(Takes writes, Factory create, bool wholeRun = false);

  bool Writes(int32_t targetType) const;
  bool empty() const { return writers_->empty(); }

  // An output object that picks its writer from this list at SetType; the objects it picks ask through asker.
  std::unique_ptr<OutputObject> Create(Asker& asker) const;

  // The list as one output writer, as the drivers are handed it (DriverServices::writer).
  OutputWriter AsOutputWriter() const;

  struct Entry {
    Takes writes;
    Factory create;
    bool wholeRun = false;
  };

 private:
  std::shared_ptr<std::vector<Entry>> writers_ = std::make_shared<std::vector<Entry>>();
};

// The program's list: the .gig object for 202 (for the whole run), the Akai object for the Akai volume and
// image targets, the Roland object for the Fantom family and XV-5080 (and for any other type, as the last
// entry).
OutputWriters ProgramOutputWriters();

}  // namespace velunor
