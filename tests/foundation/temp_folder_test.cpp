// Folders of a run's own inside the private temporary folder: where they are made, and that they go with
// everything they hold and nothing else.
#include "foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/error.h"
#include "foundation/folders.h"

namespace velunor {
namespace {

namespace fs = std::filesystem;

TEST(TempSubfolder, AFolderOfItsOwnGoesWithWhatItHolds) {
  const fs::path privateFolder = fs::path(GetTempFolder()).parent_path();
  const fs::path neighbour = privateFolder / "neighbour.tmp";
  std::ofstream(neighbour) << "stays";
  std::string path;
  {
    const ScopedTempSubfolder work("edit", err::kPathFileAccess, "cannot make a working folder", "Test");
    const ScopedTempSubfolder other("edit", err::kPathFileAccess, "cannot make a working folder", "Test");
    path = work.path();
    EXPECT_NE(path, other.path());
    EXPECT_EQ(fs::path(path).parent_path(), privateFolder);
    EXPECT_EQ(fs::path(path).filename().string().rfind("edit", 0), 0u);
    EXPECT_EQ(fs::path(path).filename().string().size(), 10u);
    ASSERT_TRUE(fs::is_directory(path));

    const std::string file = work.File("take.wav");
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(path));
    std::ofstream(file) << "data";
    fs::create_directory(fs::path(path) / "inner");
    std::ofstream(fs::path(path) / "inner" / "more.wav") << "data";
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(neighbour));
  fs::remove(neighbour);

  // The plain pair leaves the folder to its caller until it is removed.
  const std::string made = MakeTempSubfolder("giga", err::kPathNotFound, "cannot make a temporary folder", "Test");
  EXPECT_TRUE(fs::is_directory(made));
  RemoveTempSubfolder(made);
  EXPECT_FALSE(fs::exists(made));
  RemoveTempSubfolder(made);  // a folder already gone is passed over
}

}  // namespace
}  // namespace velunor
