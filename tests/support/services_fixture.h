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

// The asker the tests' driver services hand the drivers: each question goes to the prompter the test has
// installed (ScopedPrompter) when it is asked, as the tests' scripted and batch prompters expect.
class InstalledPrompterAsker final : public velunor::Asker {
 public:
  velunor::Reply Put(const velunor::Question& q) override {
    return velunor::PrompterAsker(velunor::CurrentPrompter()).Put(q);
  }
};
inline velunor::Asker& InstalledPrompter() {
  static InstalledPrompterAsker asker;
  return asker;
}

// What a test hands the drivers it calls (their services parameter): the services of the innermost
// ScopedDrivers in scope (a ScopedTranslateServices' drivers, a recorder's), else the Roland and Akai objects
// without a sample search; their questions go to InstalledPrompter() unless the services name an asker.
inline velunor::DriverServices& Drivers() {
  static velunor::DriverServices services{velunor::DefaultOutputWriter(), {}, &InstalledPrompter()};
  return services;
}

// Drivers() is the given services for the scope (asking InstalledPrompter() when they name no asker).
class ScopedDrivers {
 public:
  explicit ScopedDrivers(velunor::DriverServices services)
      : saved_(std::exchange(Drivers(), services.asker ? std::move(services) : services.For(InstalledPrompter()))) {}
  ~ScopedDrivers() { Drivers() = std::move(saved_); }
  ScopedDrivers(const ScopedDrivers&) = delete;
  ScopedDrivers& operator=(const ScopedDrivers&) = delete;

 private:
  velunor::DriverServices saved_;
};

class ScopedTranslateServices {
 public:
  ScopedTranslateServices()
      : services_(velunor::BuildTranslateServices({})), drivers_(services_.Drivers(InstalledPrompter())) {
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
