// velunor-probe filetype FILE...: one TSV row per file: path, file-type code, display name.
#include <iostream>

#include "foundation/error.h"
#include "foundation/identify.h"
#include "foundation/typenames.h"
#include "probe.h"

// Asks for the type code of each path in turn and prints it with its name. A path that throws is
// reported and the loop goes on, so one bad file does not hide the rows of the others.
VELUNOR_PROBE_COMMAND("filetype", "FILE... -- prints path<TAB>file-type code<TAB>display name per file",
                      [](const probe::Args& args) {
                        if (args.empty()) return probe::Fail("filetype: no file given");
                        int rc = 0;
                        for (const auto& path : args) {
                          try {
                            const int32_t code = velunor::GetFileType(probe::PcPath(path));
                            std::cout << path << '\t' << code << '\t' << velunor::FileTypeName(code) << '\n';
                          } catch (const velunor::Error& e) {
                            // Kept rather than returned; a later good file leaves it as it is.
                            rc = probe::Fail(path + ": " + e.description());
                          }
                        }
                        return rc;
                      });
