// Folders of a run's own inside the private temporary folder (foundation/folders.h): its path, a prefix
// and six random characters, removed with what they hold (nothing outside them is ever deleted).
#pragma once

#include <cstdint>
#include <string>

namespace velunor {

// Makes a new folder of this run's own; one that cannot be made throws Error(number, what, source).
std::string MakeTempSubfolder(const std::string& prefix, int32_t number, const std::string& what,
                              const std::string& source);
// Removes the folder with what it holds; a failure is passed over.
void RemoveTempSubfolder(const std::string& folder);

// A folder of this run's own for the life of the holder.
class ScopedTempSubfolder {
 public:
  ScopedTempSubfolder(const std::string& prefix, int32_t number, const std::string& what, const std::string& source)
      : path_(MakeTempSubfolder(prefix, number, what, source)) {}
  ~ScopedTempSubfolder() { RemoveTempSubfolder(path_); }
  ScopedTempSubfolder(const ScopedTempSubfolder&) = delete;
  ScopedTempSubfolder& operator=(const ScopedTempSubfolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of a file of the folder by its name.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace velunor
