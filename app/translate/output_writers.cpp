#include "translate/output_writers.h"

#include <utility>

#include "foundation/filetypes.h"
#include "translate/output_akai.h"
#include "translate/output_giga.h"

namespace velunor {

namespace {

// Picks the writer at SetType and passes every call on to that writer's object.
class ListedOutput : public ForwardingOutput {
 public:
  ListedOutput(std::shared_ptr<const std::vector<OutputWriters::Entry>> writers, Asker& asker)
      : writers_(std::move(writers)), asker_(asker) {}

  bool SetType(int32_t& type, const std::string& destDir, int32_t patch, const ByteBuffer& source) override {
    if (!chosen_ || !kept_) Choose(type);
    return chosen_ && chosen_->SetType(type, destDir, patch, source);
  }

 private:
  // The first writer that takes the type, else the last one; whole-run writers only at the first choice.
  void Choose(int32_t type) {
    const OutputWriters::Entry* pick = nullptr;
    const OutputWriters::Entry* last = nullptr;
    for (const auto& w : *writers_) {
      if (w.wholeRun && chosenOnce_) continue;
      last = &w;
      if (!pick && w.writes && w.writes(type)) pick = &w;
    }
    if (!pick) pick = last;
    chosenOnce_ = true;
    chosen_ = pick && pick->create ? pick->create(asker_) : nullptr;
    kept_ = pick && pick->wholeRun;
  }

  std::shared_ptr<const std::vector<OutputWriters::Entry>> writers_;
  Asker& asker_;  // the run's, handed to every object chosen
  bool chosenOnce_ = false;
  bool kept_ = false;
};

}  // namespace

void OutputWriters::Add(Takes writes, Factory create, bool wholeRun) {
  writers_->push_back({std::move(writes), std::move(create), wholeRun});
}

bool OutputWriters::Writes(int32_t targetType) const {
  for (const auto& w : *writers_)
    if (w.writes && w.writes(targetType)) return true;
  return false;
}

std::unique_ptr<OutputObject> OutputWriters::Create(Asker& asker) const {
  return std::make_unique<ListedOutput>(writers_, asker);
}

OutputWriter OutputWriters::AsOutputWriter() const {
  OutputWriter w;
  const OutputWriters self = *this;
  w.create = [self](Asker& asker) { return self.Create(asker); };
  w.writes = [self](int32_t t) { return self.Writes(t); };
  return w;
}

OutputWriters ProgramOutputWriters() {
  OutputWriters list;
  list.Add([](int32_t t) { return t == ft::kGig; }, MakeGigaOutputObject, true);
  const OutputWriter akai = AkaiOutputWriter(), roland = RolandOutputWriter();
  list.Add(akai.writes, akai.create);
  // Last: the Roland object also gets every type no writer above takes, as it always has.
  list.Add(roland.writes, roland.create);
  return list;
}

}  // namespace velunor
