/*
 * Turns file and folder choices into Question values, hands them to the asker and returns the text
 * that comes back. The other routines build filter texts, format version words and ask the system
 * for the user, folder and kernel. Where the system gives no answer, they return an empty string.
 */
#include "foundation/dialogs.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "foundation/prompts.h"
#include "foundation/question.h"

namespace velunor {

namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters because tolower is undefined for negative char values.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

std::string ToDialogFilter(std::string_view filter) {
  std::string out(filter);
  bool odd = true;
  for (auto& c : out) {
    if (c != '|') continue;
    // Bars alternate between ending a description and ending an entry, so "A|*.a|B|*.b" becomes
    // "A!*.a|B!*.b".
    if (odd) c = '!';
    odd = !odd;
  }
  return out;
}

std::string ChooseFile(Asker& asker, std::string_view startFolder, std::string_view fileName,
                       std::string_view filter, bool open, bool multiple, std::string_view title) {
  Question q;
  q.kind = QuestionKind::ChooseFile;
  FileDialogRequest& request = q.file;
  request.fileName = std::string(fileName);
  request.folder = std::string(startFolder);
  request.filter = std::string(filter);
  request.open = open;
  request.multiple = multiple;
  request.title = !title.empty() ? std::string(title) : open ? "Open File" : "Save File As";
  // An answer without text means cancelled and becomes "".
  return asker.Put(q).text.value_or(std::string());
}

std::string ChooseFolder(Asker& asker, std::string_view startFolder, std::string_view prompt) {
  Question q;
  q.kind = QuestionKind::ChooseFolder;
  q.defaultText = std::string(startFolder);
  q.text = std::string(prompt);
  return asker.Put(q).text.value_or(std::string());
}

std::string GetFileFilter(std::string_view extension, bool addAll) {
  // The extension is compared with its leading dot, in any case.
  const std::string e = Lower(extension);
  std::string f;
  if (e == ".wav") f = "WAV Files (.wav)|*.wav";
  else if (e == ".aif") f = "AIFF Files (.aif)|*.aif";
  else if (e == ".gig") f = "Giga Files|*.gig";
  else if (e == ".bnk" || e == ".seermusic") f = "Reality Files|*.bnk;*.SeerMusic";
  else if (e == ".efe" || e == ".efa") f = "Ensoniq Images|*.efe;*.efa";
  else if (e == ".ak1" || e == ".ak3") f = "Akai Programs|*.ak1;*.ak3";
  else if (e == ".p") f = "Pulsar Programs|*.p";
  else if (e == ".sts") f = "Creamware STS Programs|*.sts";
  else if (e == ".s") f = "Pulsar Samples|*.s";
  else if (e == ".map") f = "Reaktor Files|*.map";
  else if (e == ".sf2") f = "SoundFonts|*.sf2";
  else if (e == ".eos" || e == ".e4b") f = "Emu EOS Images|*.eos;*.e4b";
  else if (e == ".esi") f = "Emu E3/ESi Images|*.e3b;*.e3x;*.esi";
  else return "All Files (*.*)|*.*";
  // An unknown extension has already returned the all-files filter, so that entry is never
  // doubled.
  if (addAll) f += "|All Files (*.*)|*.*";
  return f;
}

std::string FormatVersionWords(uint32_t words) {
  const double major = std::nearbyint(static_cast<double>(words) / 65536.0);  // ties to even
  std::string minor = std::to_string(words & 0xFFF);
  // Keeps two digits: 0x00010002 gives " 1.02", while 0x0001000C gives " 1.12".
  if (minor.size() == 1) minor = "0" + minor;
  return " " + std::to_string(static_cast<long long>(major)) + "." + minor;
}

std::string GetFileVersionText(std::string_view) { return {}; }

std::string GetWindowsUserName() {
  // Looks up the effective user id first; the USER variable serves only when there is no account
  // entry. The name is copied into the result at once, since getpwuid may reuse its storage.
  if (const struct passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER")) return u;
  return {};
}

std::string GetCurrentFolder() {
  std::error_code ec;
  // The error_code form keeps a removed or unreadable current folder from throwing.
  auto p = std::filesystem::current_path(ec);
  if (ec) return {};
  return Lower(p.string());
}

std::string KernelRelease() {
  struct utsname u {};
  if (uname(&u) != 0) return {};
  return u.release;
}

}  // namespace velunor
