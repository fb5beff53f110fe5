#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "translate/output_writers.h"

using namespace velunor;

namespace {

// An output object that only says which writer made it.
class Named : public OutputObject {
 public:
  Named(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  bool SetType(int32_t& type, const std::string&, int32_t, const ByteBuffer&) override {
    log_.push_back(name_ + ":" + std::to_string(type));
    return true;
  }
  void AddWaves(const WaveMap&, std::vector<int32_t>&) override {}
  void AddWave(const std::string&, const std::string&, const std::string&) override {}
  void AddSample(CKontaktStruct&) override {}
  int32_t ReturnObject(const std::string&, const std::string&, bool) override { return 2; }
  void WriteFiles(const std::string&, const std::string&) override {}

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

struct Three {
  std::vector<std::string> log;
  int made = 0;
  std::vector<const Asker*> askers;  // the asker each object was made with
  OutputWriters writers;
  Three() {
    auto make = [this](const char* name) {
      return [this, name](Asker& asker) {
        ++made;
        askers.push_back(&asker);
        return std::make_unique<Named>(name, log);
      };
    };
    writers.Add([](int32_t t) { return t == ft::kGig; }, make("gig"), true);
    writers.Add([](int32_t t) { return t == 34; }, make("akai"));
    writers.Add([](int32_t t) { return t == ft::kFantom; }, make("roland"));
  }
};

}  // namespace

// One output object set to several target types in a row: the whole-run writer keeps it once chosen and is
// passed over after another writer was chosen first; the others make a fresh object at each SetType; a type
// nobody takes goes to the last writer. Every object chosen asks through the asker the object was made with.
TEST(OutputWriters, ChoosesByListOrderAtEachSetType) {
  struct Case {
    std::vector<int32_t> types;
    std::vector<std::string> calls;
    int made;
  } cases[] = {
      {{ft::kGig}, {"gig:202"}, 1},
      {{ft::kGig, 34, ft::kFantom}, {"gig:202", "gig:34", "gig:305"}, 1},
      {{34}, {"akai:34"}, 1},
      {{34, 34}, {"akai:34", "akai:34"}, 2},
      {{34, ft::kGig}, {"akai:34", "roland:202"}, 2},
      {{ft::kFantom, 34}, {"roland:305", "akai:34"}, 2},
      {{ft::kExs24}, {"roland:" + std::to_string(ft::kExs24)}, 1},
  };
  BatchPrompter batch;
  PrompterAsker asker(batch);
  for (const Case& c : cases) {
    Three t;
    auto object = t.writers.Create(asker);
    for (int32_t type : c.types) {
      int32_t set = type;
      EXPECT_TRUE(object->SetType(set, "/tmp/", 0, ByteBuffer()));
    }
    EXPECT_EQ(t.log, c.calls);
    EXPECT_EQ(t.made, c.made);
    EXPECT_EQ(t.askers, std::vector<const Asker*>(static_cast<size_t>(c.made), &asker));
  }
}

TEST(OutputWriters, AnObjectBeforeSetTypeRefusesAndAnEmptyListMakesNothing) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  Three t;
  auto object = t.writers.Create(asker);
  EXPECT_EQ(object->ReturnObject("/tmp/", "x", true), kReturnRefused);
  EXPECT_EQ(t.made, 0);
  OutputWriters none;
  auto empty = none.Create(asker);
  int32_t type = ft::kGig;
  EXPECT_FALSE(empty->SetType(type, "/tmp/", 0, ByteBuffer()));
  EXPECT_FALSE(none.Writes(ft::kGig));
}

TEST(OutputWriters, TheProgramListWritesGigaAkaiAndRolandTargets) {
  const OutputWriters list = ProgramOutputWriters();
  for (int32_t t : {ft::kGig, 34, 35, ft::kAkaiS3000Image, ft::kAkaiS1000Image, ft::kFantom})
    EXPECT_TRUE(list.Writes(t)) << t;
  for (int32_t t : {ft::kExs24, ft::kSfz, ft::kWav}) EXPECT_FALSE(list.Writes(t)) << t;
  const OutputWriter asWriter = list.AsOutputWriter();
  EXPECT_TRUE(asWriter.writes(ft::kGig));
  EXPECT_FALSE(asWriter.writes(ft::kWav));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_NE(asWriter.create(asker), nullptr);
}
