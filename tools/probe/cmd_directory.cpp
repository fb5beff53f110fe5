// Directory-model subcommands: what a tree path says about its medium, and run-length captures of files.
#include <filesystem>
#include <iostream>
#include <string>

#include "devices/detect.h"
#include "directory/cdirectory.h"
#include "foundation/capture.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"

namespace {

// A tree path as given; an existing relative file or folder becomes its absolute PC path, so that a local
// "1take.wav" is never read as a device path.
std::string TreePathOf(const std::string& arg) {
  // The error_code overload keeps exists from throwing; a path that cannot be checked counts as
  // absent and is returned as given.
  std::error_code ec;
  if (!arg.empty() && arg[0] != '/' && arg[0] != '{' && std::filesystem::exists(arg, ec)) return probe::PcPath(arg);
  return arg;
}

int Dir(const probe::Args& a) {
  int32_t fileType = 0;
  // ParseCount fills fileType inside the test, and the size checks before it keep a[1] from being
  // read when there is just a path; fileType then stays 0.
  if (a.empty() || a.size() > 2 || (a.size() == 2 && !probe::ParseCount(a[1], fileType)))
    return probe::Fail("usage: dir PATH [FILETYPE]");
  velunor::BatchPrompter batch;
  auto d = velunor::CDirectory::Create();
  d->Path = TreePathOf(a[0]);
  d->FileType = fileType;
  d->NameR();
  const std::string& p = d->Path;
  // The first character alone decides. An existing "1take.wav" has become an absolute path by now
  // and no longer starts with a digit, so it is "pc"; the same name without such a file keeps its
  // digit and is "device". An empty path is "pc" too.
  const char* kind = !p.empty() && p[0] == '{' ? "image" : (!p.empty() && p[0] >= '0' && p[0] <= '9') ? "device" : "pc";
  velunor::PrompterAsker asker(batch);
  const int32_t fam = d->Family(asker);
  std::cout << "{\"path\":" << probe::JsonString(p) << ",\"kind\":\"" << kind << "\",\"devicePart\":"
            << probe::JsonString(d->DevicePart()) << ",\"family\":" << fam << ",\"familyName\":"
            << probe::JsonString(velunor::FamilyName(fam)) << ",\"fileType\":" << fileType
            << ",\"name\":" << probe::JsonString(d->Name) << "}\n";
  return 0;
}

int Capture(const probe::Args& a, bool encode) {
  if (a.size() != 2) return probe::Fail(encode ? "usage: capture IN OUT" : "usage: uncapture IN OUT");
  velunor::BatchPrompter batch;
  try {
    velunor::ByteBuffer in;
    const std::string from = probe::PcPath(a[0]), to = probe::PcPath(a[1]);
    if (!std::filesystem::is_regular_file(from)) return probe::Fail(a[0] + " is not a file");
    if (velunor::LoadFile(probe::LoadsAsker(), from, in) != 0) return probe::Fail(a[0] + " could not be read");
    // The whole input is in memory and converted before OUT is touched, so IN and OUT may name the
    // same file, and a capture whose decoding throws leaves OUT as it was.
    const velunor::ByteBuffer out = encode ? velunor::EncodeCapture(in) : velunor::DecodeCapture(in);
    velunor::WriteFileReplacing(to, [&](int fd) { velunor::WriteAt(fd, out.data(), out.size(), 0, "probe"); });
    std::cout << "{\"in\":" << in.size() << ",\"out\":" << out.size() << "}\n";
    return 0;
  } catch (const velunor::Error& e) {
    return probe::Fail(e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("dir", "PATH [FILETYPE] -- device part, family and NameR name of a tree path, as JSON", Dir);
// The lambda fixes the direction, since a command function receives just its arguments.
VELUNOR_PROBE_COMMAND("capture", "IN OUT -- writes the run-length capture of file IN to OUT",
                      [](const probe::Args& a) { return Capture(a, true); });
VELUNOR_PROBE_COMMAND("uncapture", "IN OUT -- decodes the capture IN into OUT",
                      [](const probe::Args& a) { return Capture(a, false); });
