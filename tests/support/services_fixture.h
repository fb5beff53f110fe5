// The program's translation services in force for one test, built as the program builds them. What they
// replace, the output writer, is put back when the fixture ends. The folders' entry points stay registered
// (once per process, as in the program).
#pragma once

#include "translate/translate_services.h"
#include "zones/driver_output.h"

namespace testsupport {

class ScopedTranslateServices {
 public:
  ScopedTranslateServices() : services_(velunor::BuildTranslateServices()) {
    velunor::InstallTranslateServices(services_);
  }
  ~ScopedTranslateServices() { velunor::SetOutputWriter(writer_); }
  ScopedTranslateServices(const ScopedTranslateServices&) = delete;
  ScopedTranslateServices& operator=(const ScopedTranslateServices&) = delete;

  const velunor::TranslateServices& services() const { return services_; }

 private:
  // Taken before the services are built and put in force.
  velunor::OutputWriter writer_ = velunor::CurrentOutputWriter();
  velunor::TranslateServices services_;
};

}  // namespace testsupport
