/*
 * Edits Kontakt instruments as text: a file is loaded as one XML string, elements are found in it
 * by plain search, and a changed string is saved back. ApplyKontaktTemplate cuts one or two
 * element blocks out of a template and has ReplaceKontaktParameterBlock put them into the listed
 * files, while ConvertKontaktModWheels rewrites table values in place. Both tools return 2 with
 * the caller's list empty, also after a refusal, so what happened is told through the asker and
 * the log. ResolveNISamplePath stands apart and works on path strings alone.
 */
#include "formats/soft/kontakt_tools.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "devices/detect.h"
#include "formats/soft/kontakt_text.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/text.h"

namespace velunor {

namespace {

// Sizes are compared first so that std::equal cannot read past the end of b. The cast to unsigned
// char is needed because std::tolower is undefined for negative char values, which bytes above 127
// can be.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "t" and digits only.
bool IsTableEntry(const std::string& name) {
  // The size test keeps out a bare "t", for which all_of over an empty range would be true. "t12"
  // passes; "target" fails at its 'a'.
  return name.size() > 1 && name[0] == 't' &&
         std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int GetKontaktParameterScope(const std::string& name) { return name == "SendLevels" ? 2 : 1; }

// False covers a file that did not load, a tag that was not found, a replacement that failed and a
// save that failed; the file is written only after at least one replacement.
bool ReplaceKontaktParameterBlock(const std::string& path, const std::string& tag, const std::string& block,
                                  int scope) {
  std::string text = LoadKontaktXML(path);
  if (text.empty()) return false;
  // The " version=" straight after the tag keeps a longer tag with the same beginning from
  // matching.
  const std::string search = "<" + tag + " version=";
  bool changed = false;
  if (scope == 1) {
    const size_t at = text.find(search);
    if (at == std::string::npos) WriteLog(path + " has no " + tag + ": left as it is");
    else changed = ReplaceXMLElement(text, at, tag, block);
  } else {
    const std::string word = scope == 2 ? "Group" : "Zone";
    const std::string open = "<NiSS_" + word + " index=", close = "</NiSS_" + word + ">";
    // Replacing changes the length of the text, but only behind pos, so pos stays valid and the
    // search can go on from pos + 1.
    for (size_t pos = text.find(open); pos != std::string::npos; pos = text.find(open, pos + 1)) {
      // Only the element inside this group or zone counts; the next one's is its own.
      const size_t end = text.find(close, pos);
      const size_t at = text.find(search, pos);
      if (at == std::string::npos || end == std::string::npos || at > end) {
        WriteLog(path + ": a " + word + " without " + tag + " is left as it is");
        continue;
      }
      if (ReplaceXMLElement(text, at, tag, block)) changed = true;
    }
  }
  return changed && SaveKontaktXML(path, text) == 0;
}

int ApplyKontaktTemplate(Asker& asker, std::vector<std::string>& files) {
  return ApplyKontaktTemplate(asker, SoftOptions::Current(), files);
}

// Both settings are checked before the template is loaded, and the blocks are cut out once before
// the loop, so every file is given the same text.
int ApplyKontaktTemplate(Asker& asker, const SoftOptions& options, std::vector<std::string>& files) {
  const bool sendLevels = options.kontaktWriteSendLevel;
  const std::string& templateFile = options.kontaktTemplateFile;
  if (templateFile.empty()) {
    asker.Message("No Kontakt Template file is chosen. Please open Format Options-Native Inst and select a Template file.");
    files.clear();
    return 2;
  }
  const std::string& param = options.kontaktParamName;
  if (param.empty()) {
    asker.Message("No Kontakt Parameter is chosen. Please open Format Options-Native Inst and select a Parameter.");
    files.clear();
    return 2;
  }
  const std::string text = LoadKontaktXML(templateFile);
  // Takes the first element of that name in the template; an empty string means that the template
  // has none.
  auto blockOf = [&](const std::string& tag) {
    const size_t at = text.find("<" + tag + " version=");
    return at == std::string::npos ? std::string() : GetXMLElementBlock(text, at, tag);
  };
  const std::string block = blockOf(param);
  // rfind with position 0 is a prefix test: the send levels go along only with a parameter whose
  // name begins with "FX". A template without them leaves sendBlock empty, and the second
  // replacement is then skipped without a message.
  const std::string sendBlock = sendLevels && param.rfind("FX", 0) == 0 ? blockOf("SendLevels") : std::string();
  if (files.empty()) return 2;
  if (block.empty()) {
    asker.Message("The template " + templateFile + " holds no " + param + ".");
    files.clear();
    return 2;
  }
  const int scope = GetKontaktParameterScope(param);
  ShowStatus(asker, 1);
  for (const std::string& file : files) {
    // The template itself may be in the list. Without this test a scope 2 replacement would spread
    // its first group's block over its other groups.
    if (SameIgnoringCase(file, templateFile)) continue;
    SetStatusText(asker, "Applying Template of \"" + param + "\"...\n" + file);
    ReplaceKontaktParameterBlock(file, param, block, scope);
    // This loads and saves the file a second time, after the first replacement has been written,
    // so both changes end up in it.
    if (!sendBlock.empty()) ReplaceKontaktParameterBlock(file, "SendLevels", sendBlock, 2);
  }
  ShowStatus(asker, -1);
  asker.Message("Finished applying Kontakt template.");
  files.clear();
  return 2;
}

int ConvertKontaktModWheels(Asker& asker, std::vector<std::string>& files) {
  ShowStatus(asker, 1, "Converting Kontakt Mod Wheels files...");
  bool anySaved = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    SetStatusText(asker, "Switching ModWheel in Kontakt Instrument " + StripPath(file, 1000) + "...");
    ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(files.size()));
    WriteLog("Switching ModWheel in Kontakt Instrument " + file + "...");
    // A file that does not load gives an empty text, in which the search finds nothing, so it is
    // neither changed nor saved.
    std::string text = LoadKontaktXML(file);
    bool changed = false;
    const std::string open = "<NiSS_ExtMod index=";
    for (size_t pos = text.find(open); pos != std::string::npos; pos = text.find(open, pos + 1)) {
      std::vector<std::string> names, values;
      std::vector<bool> entries;
      // names, values and entries run in parallel. Only values are altered below, so that
      // SetXMLValueList can put the list back in the same order.
      GetXMLValueList(text, pos, names, values, &entries);
      bool target = false, source = false, cc = false;
      // Only the values ahead of "ModTable" describe the modulator itself. The three conditions
      // may come in any order, but all must hold.
      for (size_t k = 0; k < names.size() && names[k] != "ModTable"; ++k) {
        target = target || (names[k] == "target" && values[k] == "volume");
        source = source || (names[k] == "source" && values[k] == "midiCC");
        cc = cc || (names[k] == "ccNumber" && values[k] == "1");
      }
      if (!(target && source && cc)) continue;
      for (size_t k = 0; k < names.size(); ++k) {
        if (!IsTableEntry(names[k])) continue;
        // from_chars ignores the locale, so the decimal point is always '.'. It leaves v at 0 when
        // the text is no number, and the entry then becomes 1.
        double v = 0;
        const std::string& t = values[k];
        std::from_chars(t.data(), t.data() + t.size(), v);
        // An entry of 0.25 becomes 0.75, and a second run turns it back to 0.25.
        values[k] = FormatXMLNumber(1.0 - v);
      }
      SetXMLValueList(text, pos, names, values, &entries);
      changed = true;
    }
    if (changed && SaveKontaktXML(file, text) == 0) anySaved = true;
  }
  ShowStatus(asker, -1);
  asker.Message(anySaved ? "Finished converting Kontakt file(s) to converse ModWheel settings."
                         : "There were no Kontakt files.");
  files.clear();
  return 2;
}

// The host path test must come first: such a path usually has no backslash and would otherwise be
// taken for a bare name. For a file "Drum.nki", the reference "kick.wav" leads into the folder
// "Drum samples" beside it.
std::string ResolveNISamplePath(const std::string& reference, const std::string& filePath) {
  if (!reference.empty() && reference[0] == '/') return reference;  // a host path
  if (reference.find('\\') == std::string::npos)
    return AddBackslash(StripExtension(filePath) + " samples") + reference;
  // Looks at the second and third characters only, so "C:\Kits\a.wav" stays as it is while
  // "..\a.wav" goes on to be resolved.
  if (reference.size() > 2 && reference.compare(1, 2, ":\\") == 0) return reference;
  return ResolveRelativePath(GetFolder(filePath), reference);
}

}  // namespace velunor
