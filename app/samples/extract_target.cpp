// The target-file check of the writers: completing the path (extension, short names keeping "-L"/"-R"),
// recognising an identical file, numbering a name until it is free, and asking the user about a clash.
//
// Unlike the classic routine an existing file is not deleted before the write: the writers replace their
// target through a temporary file only when the new file is complete, so a failed write keeps the old one.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "foundation/dialogs.h"
#include "foundation/filefacts.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/extract.h"
#include "samples/extract_util.h"

namespace velunor {

using namespace xutil;

namespace {

// Length of a note name ("C3", "C#3", "Db-1") at the end of a base name; 0 when there is none.
size_t NoteSuffixLength(const std::string& base) {
  size_t i = base.size();
  size_t digits = 0;
  while (i > 0 && std::isdigit(static_cast<unsigned char>(base[i - 1]))) --i, ++digits;
  if (digits == 0 || digits > 1) return 0;
  if (i > 0 && base[i - 1] == '-') --i;
  if (i > 0 && (base[i - 1] == '#' || base[i - 1] == 'b')) --i;
  if (i == 0) return 0;
  char l = static_cast<char>(std::toupper(static_cast<unsigned char>(base[i - 1])));
  if (l < 'A' || l > 'G') return 0;
  return base.size() - (i - 1);
}

// True when the file at path holds exactly the bytes of data: the lengths first, then the whole content in
// blocks (two files that differ only near their end are not the same file).
bool SameContent(const std::string& path, const ByteBuffer& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(err::kFileNotFound, "cannot read " + path, "CheckTargetFile");
  in.seekg(0, std::ios::end);
  if (static_cast<uint64_t>(in.tellg()) != data.size()) return false;
  in.seekg(0);
  constexpr size_t kBlock = 64 * 1024;
  std::vector<char> buf(kBlock);
  for (size_t at = 0; at < data.size();) {
    const size_t n = std::min(kBlock, data.size() - at);
    in.read(buf.data(), static_cast<std::streamsize>(n));
    if (static_cast<size_t>(in.gcount()) != n) return false;
    if (!std::equal(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n), data.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
      return false;
    at += n;
  }
  return true;
}

}  // namespace

int32_t CheckTargetFile(Asker& asker, std::string& path, std::string_view ext, int32_t flags, const ByteBuffer* data,
                        bool overwrite) {
  try {
    for (int round = 0; round < 100; ++round) {
      if (!ext.empty()) {
        size_t dot = path.find_last_of('.');
        size_t slash = path.find_last_of('/');
        bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        if (!hasDot || Lower(path.substr(dot)) != Lower(ext)) path += std::string(ext);
      }
      const size_t limit = (flags & 512) ? 12 : (flags & 1024) ? 8 : 0;
      const std::string folder = FolderOf(path);
      const std::string file = FileNameOf(path);
      size_t dot = file.find_last_of('.');
      std::string base = dot == std::string::npos ? file : file.substr(0, dot);
      std::string extPart = dot == std::string::npos ? std::string() : Lower(file.substr(dot));
      std::string tail = base.size() >= 2 ? Upper(base.substr(base.size() - 2)) : std::string();
      const bool channel = (flags & 256) && (tail == "-L" || tail == " L" || tail == "-R" || tail == " R");
      const size_t note = NoteSuffixLength(base);
      std::string cut = base;
      if (limit) {
        if (channel) {
          cut = base.substr(0, base.size() - 2);
          cut.resize(limit - 2, ' ');
          path = folder + cut + base.substr(base.size() - 2) + extPart;
        } else {
          cut = base.substr(0, std::min(limit, base.size()));
          path = folder + cut + extPart;
        }
      }
      if (!FileExists(path)) return tfc::kWrite;
      if (data && !data->empty() && static_cast<double>(data->size()) == GetFileLength(path)) {
        if (SameContent(path, *data)) {
          WriteLog("Same file; match: " + path);
          return tfc::kSame;
        }
        WriteLog("Same file; no match: " + path);
      }
      if (flags & 128) {
        const bool folderTarget = std::filesystem::is_directory(path);
        for (int64_t n = 1; n < 100000; ++n) {
          std::string cand;
          const std::string num = std::to_string(n);
          if (folderTarget && !limit) {
            cand = path + " " + num;
          } else if (!limit) {
            std::string stem = dot == std::string::npos ? path : folder + base;
            cand = stem + " " + num + extPart;
          } else if (channel || note) {
            std::string keep = channel ? base.substr(base.size() - 2) : std::string();
            std::string stem = channel ? base.substr(0, base.size() - 2) : base;
            size_t room = limit > keep.size() + num.size() ? limit - keep.size() - num.size() : 0;
            stem = RTrim(stem.substr(0, std::min(room, stem.size())));
            cand = folder + stem + num + keep + extPart;
          } else {
            size_t room = limit > num.size() + 1 ? limit - num.size() - 1 : 0;
            cand = folder + base.substr(0, std::min(room, base.size())) + "_" + num + extPart;
          }
          if (!FileExists(cand)) {
            path = cand;
            return tfc::kWrite;
          }
        }
        return tfc::kCancel;
      }
      int answer;
      if (overwrite) {
        answer = tfc::kWrite;
      } else {
        const std::string text = path + " exists. Overwrite?";
        const int kind = flags & 127;
        // Kinds 8 and 9 ask with the program's own box (kind 1: Yes, Yes to All, No, Cancel; kind 2 adds
        // Skip, Skip All and Rename in No's place); unattended runs answer Cancel there, so nothing is
        // overwritten without an answer.
        answer = kind == 8   ? asker.Vexa(text, 1)
                 : kind == 9 ? asker.Vexa(text, 2)
                             : asker.Message(text, kYesNoCancel | kQuestion);
      }
      switch (answer) {
        case kCancel: return tfc::kCancel;
        case tfc::kWrite:
        case tfc::kYesToAll: return answer;
        case tfc::kSkip:
        case tfc::kSkipAll: return answer;
        case kNo: {
          std::string chosen = ChooseFile(asker, folder, file, GetFileFilter(extPart, true), false);
          if (chosen.empty()) return tfc::kCancel;
          path = chosen;
          continue;
        }
        default: return tfc::kNone;
      }
    }
  } catch (const Error& e) {
    WriteLog("CheckTargetFile: " + e.description());
    return tfc::kCancel;
  }
  return tfc::kCancel;
}

int32_t ClaimTargetFile(Asker& asker, std::string& path, std::string_view ext, int32_t flags, int32_t& lastAnswer) {
  if (lastAnswer == tfc::kYesToAll || lastAnswer == tfc::kSkipAll) {
    // Complete the path as the check would, then follow the earlier answer without asking again.
    const bool existed = [&] {
      std::string probe = path;
      CheckTargetFile(asker, probe, ext, flags & ~127 & ~128, nullptr, true);
      const bool e = FileExists(probe);
      path = probe;
      return e;
    }();
    if (!existed) return tfc::kWrite;
    return lastAnswer == tfc::kYesToAll ? tfc::kWrite : tfc::kSkip;
  }
  int32_t r = CheckTargetFile(asker, path, ext, flags);
  if (r == tfc::kYesToAll || r == tfc::kSkipAll) lastAnswer = r;
  return r;
}

}  // namespace velunor
