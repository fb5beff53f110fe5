// The translation drivers of source files, registered by source type: each folder that holds a driver
// registers it from its registration function, and the dispatcher finds it by type (or by the routine name
// its route names). A type is registered once; a second registration of it is an error, so that no driver
// silently replaces another.
//
// A source type without a driver of its own but with a zone reader (model/zone_readers.h) is translated by
// the generic zone driver: its zones are read by the reader, their samples prepared for the target and the
// zones handed to the output object, as every driver does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "translate/driver_services.h"
#include "translate/sample_catalogue.h"
#include "zones/driver_output.h"

namespace velunor {

// The driver signature of the file drivers: the caller's services (the output objects' writer, the sample
// search), the source file, the destination folder (the driver may settle another), the drop's selection
// (entries it translated together are blanked), the file location, the target type, the caller's context
// (the sample search's catalogue, or nullptr), the output object (made when empty) and whether to show the
// closing message. Results as the drivers' (kDriverDone, kDriverStop, 3 stopped at the cancel question).
using FileDriver = int32_t(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                           std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                           SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished);
using DriverFn = std::function<FileDriver>;

struct DriverEntry {
  int32_t sourceType = 0;
  std::string routine;  // the name routes and logs give it ("EXStoEXS")
  DriverFn run;
};

// Adds the driver of a source type. Throws Error (kInvalidCall) when the type or the routine name has one.
void RegisterDriver(int32_t sourceType, std::string routine, DriverFn run);
// The driver registered for the type; else the generic zone driver when a zone reader is registered for
// it; else nullptr.
const DriverEntry* FindDriver(int32_t sourceType);
// The registered driver of that routine name; nullptr when none.
const DriverEntry* FindDriverByRoutine(std::string_view routine);
// The source types with a driver of their own, ascending.
std::vector<int32_t> RegisteredDriverTypes();

// A driver registered for the life of the guard (tests): removed again by its destructor.
class ScopedDriver {
 public:
  ScopedDriver(int32_t sourceType, std::string routine, DriverFn run);
  ~ScopedDriver();
  ScopedDriver(const ScopedDriver&) = delete;
  ScopedDriver& operator=(const ScopedDriver&) = delete;

 private:
  int32_t sourceType_;
};

// The entry points of this folder (its drivers); called once by the program's registrations.
void Register_translate();

}  // namespace velunor
