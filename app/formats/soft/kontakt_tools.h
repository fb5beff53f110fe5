// The bulk tools over Kontakt instruments: one parameter block copied from a template instrument into many,
// and the mod-wheel table of the cc 1 to volume modulators turned round; and the sample references of sample
// maps and Battery kits made absolute.
#pragma once

#include <string>
#include <vector>

#include "formats/soft/soft_options.h"
#include "foundation/question.h"

namespace velunor {

// 2 for "SendLevels" (every group), 1 for any other parameter (the instrument's own block).
int GetKontaktParameterScope(const std::string& name);
// Puts block in place of the element "<TAG version=..." of the file: scope 1 the first one, 2 the one of
// every group, 3 of every zone. A group or zone without the element is skipped (and logged). The file is
// saved when anything changed; true then.
bool ReplaceKontaktParameterBlock(const std::string& path, const std::string& tag, const std::string& block,
                                  int scope);
// Applies the parameter block named by the KontaktParamName setting, taken from the KontaktTemplateFile
// instrument, to every file but the template itself. Returns 2; files is emptied.
int ApplyKontaktTemplate(Asker& asker, const SoftOptions& options, std::vector<std::string>& files);
// As above, with the current options.
int ApplyKontaktTemplate(Asker& asker, std::vector<std::string>& files);
// In every external modulator driven by cc 1 onto volume, each table value "tN" becomes 1 - its value.
// Returns 2; files is emptied.
int ConvertKontaktModWheels(Asker& asker, std::vector<std::string>& files);

// A sample reference of a map or kit file as an absolute path: a bare name lies in the "<file> samples"
// folder beside the file, a Windows or host path stays, anything else is relative to the file's folder.
std::string ResolveNISamplePath(const std::string& reference, const std::string& filePath);

}  // namespace velunor
