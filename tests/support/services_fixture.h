// The program's translation services in force for one test, built as the program builds them (without the
// directory model's sample search). What they replace, the services the tests hand the drivers, is put back
// when the fixture ends. The folders' entry points stay registered (once per process, as in the program).
#pragma once

#include <utility>

#include "foundation/prompts.h"
#include "foundation/question.h"
#include "translate/driver_services.h"
#include "translate/output_akai.h"
#include "translate/translate_services.h"
#include "zones/driver_output.h"

namespace testsupport {

// The services of the innermost ScopedDrivers in scope (a ScopedTranslateServices' drivers, a recorder's),
// else the Roland and Akai objects without a sample search. They name no asker: a test may read or change
// their writer; what it hands a driver is Drivers(asker).
inline velunor::DriverServices& ServicesInScope() {
  static velunor::DriverServices services{velunor::DefaultOutputWriter(), {}};
  return services;
}

// What a test hands the drivers it calls (their services parameter): the services in scope, their questions
// going to the asker the test names.
inline velunor::DriverServices Drivers(velunor::Asker& asker) { return ServicesInScope().For(asker); }

// ServicesInScope() is the given services for the scope (any asker they name is not used).
class ScopedDrivers {
 public:
  explicit ScopedDrivers(velunor::DriverServices services)
      : saved_(std::exchange(ServicesInScope(), std::move(services))) {}
  ~ScopedDrivers() { ServicesInScope() = std::move(saved_); }
  ScopedDrivers(const ScopedDrivers&) = delete;
  ScopedDrivers& operator=(const ScopedDrivers&) = delete;

 private:
  velunor::DriverServices saved_;
};

class ScopedTranslateServices {
 public:
  ScopedTranslateServices()
      : services_(velunor::BuildTranslateServices({})),
        // What TranslateServices::Drivers hands the drivers, without an asker: each test names its own.
        drivers_(velunor::DriverServices{services_.writers.AsOutputWriter(), services_.sampleSearch}) {
    velunor::RegisterFolderEntryPoints();
  }
  ScopedTranslateServices(const ScopedTranslateServices&) = delete;
  ScopedTranslateServices& operator=(const ScopedTranslateServices&) = delete;

  const velunor::TranslateServices& services() const { return services_; }

 private:
  velunor::TranslateServices services_;
  ScopedDrivers drivers_;
};

}  // namespace testsupport
