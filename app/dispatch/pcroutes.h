// Translating one file of this machine (a PC file) into a folder: the routine that a source's extension
// and the target type choose, the output folder, and TranslatePCFile, which runs the chosen routine.
//
// The target type is a file-type code, or a tool code (2054 and up) that names a program tool or a custom
// function working through the file list. Routines that this program does not have yet end with the
// not-supported message before anything is read or written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "translate/driver_frame.h"
#include "translate/driver_services.h"
#include "zones/driver_output.h"

namespace velunor {
class Asker;
}

namespace velunor::togiga {
struct GigaConversionRun;
}  // namespace velunor::togiga

namespace velunor::dispatch {

struct PcRouteSettings {
  bool gigaAdvanced = true;    // GigaAdvancedConversion: the Giga target goes through the instrument drivers
  int32_t emuPreference = 12;  // EmuPreference: its low three bits choose the E-mu bank kind
};
PcRouteSettings ReadPcRouteSettings();

// The routine that translates a source of this extension (lower case, with its dot) into the target:
// "" when no rule applies (the call then does nothing). Readers that assemble an image first are not
// named; the routine is the one that writes.
std::string PcFileRoutine(std::string_view ext, int32_t target, const PcRouteSettings& settings);

// The routine that writes a single sample file dropped on a folder into the target type.
std::string SampleFileRoutine(int32_t target, bool gigaAdvanced);

// Whether any target type has a sample route in this program.
bool HasSampleFileRoutes();

// Runs the sample route of one target type over the files (see SampleFileRoutine); the caller has made
// sure that the routine is in this program.
int32_t RunSampleFileRoutine(Asker& asker, int32_t target, bool gigaAdvanced, std::vector<std::string>& files,
                             const std::string& destination, int32_t location, bool& singleItem);

// The route number of a software instrument's conversion into .gig (EXS24, HALion, Kontakt):
// kDriverCancelPressed when its Cancel button stopped it, else the number of its result.
int32_t SoftGigaNumber(const togiga::GigaConversionRun& run);

// Whether this program has the routine (an empty name counts as had: it does nothing).
bool HasPcRoutine(std::string_view routine);

// The folder that receives the output: the destination, or with relocation and parallel trees the
// destination followed by the source's folders below sourceRoot; the source's own folder when the
// destination is that folder.
std::string PcOutputFolder(const std::string& sourcePath, const std::string& destination,
                           const std::string& sourceRoot, bool relocation, bool parallelTrees);

// The extension a source is routed by: its own, or the one of the type its first bytes show.
std::string RoutingExtension(const std::string& sourcePath);

// Translates one PC file. Results: 0 no rule applies or nothing was produced; 2 finished; 1 failed,
// stopped, or the routine is not in this program (after the not-supported message); 3 the user cancelled
// a folder choice; kDriverCancelPressed the Cancel button stopped the routine, which the caller ends as it
// ends a Cancelled exception from below it; otherwise the code of the routine called. The questions and
// messages of the routine go to the asker.
int32_t TranslatePCFile(Asker& asker, std::vector<std::string>& files, const std::string& sourcePath,
                        const std::string& destination, int32_t& targetType, const std::string& templatePath,
                        int32_t listGiven, int32_t sourceKind, std::vector<std::string>& sampleCatalogue,
                        const std::string& sourceRoot, std::unique_ptr<OutputObject>& outputObject,
                        std::string& machFiveBankPath, bool machFiveSingleBank, bool& singleItem);
// The same with the services the drivers are handed (the one above hands the program's); the drivers ask
// the asker too.
int32_t TranslatePCFile(Asker& asker, const DriverServices& services, std::vector<std::string>& files,
                        const std::string& sourcePath, const std::string& destination, int32_t& targetType,
                        const std::string& templatePath, int32_t listGiven, int32_t sourceKind,
                        std::vector<std::string>& sampleCatalogue, const std::string& sourceRoot,
                        std::unique_ptr<OutputObject>& outputObject, std::string& machFiveBankPath,
                        bool machFiveSingleBank, bool& singleItem);

}  // namespace velunor::dispatch
