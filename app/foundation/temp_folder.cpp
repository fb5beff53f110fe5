/*
 * Creates uniquely named folders under the temporary folder, removes them with their contents and
 * builds paths inside them.
 */
#include "foundation/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "foundation/error.h"
#include "foundation/folders.h"

namespace velunor {

std::string MakeTempSubfolder(const std::string& prefix, int32_t number, const std::string& what,
                              const std::string& source) {
  std::string pattern = GetTempFolder() + prefix + "XXXXXX";
  // mkdtemp overwrites the six X characters in place, so pattern then holds the real path.
  if (!::mkdtemp(pattern.data())) throw Error(number, what, source);
  return pattern;
}

void RemoveTempSubfolder(const std::string& folder) {
  std::error_code ec;
  // The error_code form reports file system failures without throwing, which suits the call from
  // the destructor.
  std::filesystem::remove_all(folder, ec);
}

std::string ScopedTempSubfolder::File(const std::string& name) const {
  return (std::filesystem::path(path_) / name).string();
}

}  // namespace velunor
