// The generic zone driver of the source types that have a zone reader and no driver of their own (see
// driver_registry.h, which hands it out).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/zone_readers.h"
#include "translate/driver_services.h"
#include "translate/sample_catalogue.h"
#include "zones/driver_output.h"

namespace velunor {

// The driver arguments of the file drivers, with the source type whose zone reader reads each file. 2 done
// (also after a file that gave nothing), 1 after an error (reported) or when no output object could be made.
int32_t ZoneReaderToEXS(const DriverServices& services, int32_t sourceType, const std::string& sourcePath,
                        std::string& destPath, std::vector<std::string>& selection, int32_t& fileLocation,
                        int32_t targetType, SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out,
                        bool& showFinished);

}  // namespace velunor
