// The SCSI buses as the window's device scans see them. The window's own (MainWindow::deviceBus) asks the
// window's SCSI object; tests hand a fake one in the load options.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velunor {
class Asker;
}

namespace velunor::ui {

struct DeviceBus {
  std::function<int32_t()> adapterCount;
  // 0 when the device answered (name and peripheral type set).
  std::function<int32_t(std::string& name, uint8_t adapter, uint8_t id, uint8_t& type)> deviceInfo;
  // The family of the medium at a unit number (adapter x 8 + ID, decimal); below 2: not recognised. Its reads
  // ask through asker.
  std::function<int32_t(Asker& asker, const std::string& unit)> family;
};

}  // namespace velunor::ui
