// What a drop and a menu command hand a folder's files to: the bulk conversion and the confirmation of a
// collected list. The program's (ProgramDispatchServices, dispatch/bulk.cpp) are what the window and the
// probe use; a caller may hand others. An empty member does nothing and gives 0, and the caller goes on as
// it does for a 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/smdi.h"
#include "translate/driver_services.h"

namespace velunor {
class Asker;
}

namespace velunor::dispatch {

// The drivers' search for missing samples: the directory model's search, with the sample catalogue the
// driver call passes or one of its own (dispatch/bulk.cpp).
SampleSearch::Hooks ProgramSampleSearch();
// What the dispatcher hands the translation drivers: the program's output writers and ProgramSampleSearch,
// the run's questions going to asker (the caller keeps it for as long as it keeps the services).
DriverServices ProgramDriverServices(Asker& asker);
// The same without an asker, for a record that outlives one call (DispatchServices::drivers) or where only the
// writer is wanted; whoever runs a driver with it gives it the asker of that call (DriverServices::For).
DriverServices ProgramDriverServicesWithoutAsker();

struct DispatchServices {
  // Runs a "Convert to" or tool command over files the user picks: target type or tool code (2054..2100),
  // the accepted source extensions, a title such as "Akai format". Its questions go to the asker.
  std::function<int32_t(Asker& asker, int32_t& code, const std::vector<std::string>& extensions,
                        std::string_view title)>
      runBulkConversion;
  // Shows the files collected from a dragged PC folder for a device destination; 0 stops the drop (which
  // then returns 2).
  std::function<int32_t(Asker& asker, std::vector<std::string>& files)> confirmBulkFileList;
  // The name an SMDI device goes by in the transfer's messages (the window's: the device's tree caption);
  // empty, the device path.
  SmdiCaption smdiCaption;
  // What the translations a command runs hand their drivers (by default the program's), without an asker:
  // the command hands them its own.
  DriverServices drivers = ProgramDriverServicesWithoutAsker();

  int32_t RunBulkConversion(Asker& asker, int32_t& code, const std::vector<std::string>& extensions,
                            std::string_view title) const {
    return runBulkConversion ? runBulkConversion(asker, code, extensions, title) : 0;
  }
  int32_t ConfirmBulkFileList(Asker& asker, std::vector<std::string>& files) const {
    return confirmBulkFileList ? confirmBulkFileList(asker, files) : 0;
  }
};

// The program's: the bulk conversion of the batch folder (or of a folder the user chooses), collected for the
// extensions given, and the list shown with OK and Cancel.
DispatchServices ProgramDispatchServices();

}  // namespace velunor::dispatch
