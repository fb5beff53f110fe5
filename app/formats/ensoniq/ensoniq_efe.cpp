/*
 * Builds and checks the 512-byte header of an image holding one Ensoniq file, unwraps disk images
 * from a container, and asks the user for an operating-system file. Pointers and lengths inside
 * the file count from its own start, so 512 is added to turn them into image offsets. The checker
 * runs its tests separately and gathers their messages, while the builder and the unwrapper change
 * the buffer they are given. The header is derived from bytes of the file proper, so those must be
 * in place before it is built.
 */
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_files.h"

#include <cctype>
#include <cstdio>

#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/textfields.h"
#include "samples/extract_util.h"

namespace velunor::ensoniq {

namespace {

const std::string kCrLf = "\r\n";

using xutil::Trim;
using xutil::Upper;

// Raw characters of a header field, control characters as blanks, not trimmed.
std::string Field(const ByteBuffer& b, int64_t pos, int64_t n) {
  std::string s;
  for (int64_t i = 0; i < n && b.Contains(pos + i, 1); ++i) {
    const uint8_t c = b[pos + i];
    s += c == 0 ? ' ' : (c < 32 ? ' ' : static_cast<char>(c));
  }
  return s;
}

std::string HexUpper(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

// The expected number in hexadecimal followed by "0000", cut to four characters.
std::string Expected(int v) { return (HexUpper(v) + "0000").substr(0, 4); }

int64_t NameOffset(int32_t type) {
  switch (type) {
    case 6: case 26: case 29: return 856;
    case 4: case 23: case 30: return 520;
    default: return 522;
  }
}

}  // namespace

void BuildEnsoniqFileHeader(ByteBuffer& image, int32_t fileType) {
  // The check covers the highest byte read below, the model byte at 572, so the plain indexing
  // that follows stays inside the image.
  image.Check(0, 573);
  // 2 + 32 + 10 + 3 + 2 characters make 49 bytes, filling offsets 0 to 48 and putting the kind
  // text at 34. The sampler text and the name are laid over the blanks afterwards, so this copy
  // has to come first.
  const std::string fixed = "\r\n" + std::string(32, ' ') + "Instrument" + std::string(3, ' ') + "\r\n";
  for (size_t i = 0; i < fixed.size(); ++i) image[static_cast<int64_t>(i)] = static_cast<uint8_t>(fixed[i]);
  image[49] = 26;
  image[50] = static_cast<uint8_t>(fileType);
  image[51] = 0;
  // This range takes in the multi-file index at 59, which the checker expects to be 0.
  for (int64_t i = 56; i < 72; ++i) image[i] = 0;
  const std::string sampler = image[572] == 254 ? "ASR-10 File:" : "Eps File:";
  for (size_t i = 0; i < sampler.size(); ++i) image[2 + static_cast<int64_t>(i)] = static_cast<uint8_t>(sampler[i]);
  const int64_t from = fileType == ft::kEnsoniqInstrumentEntry ? 522 : 520;
  for (int64_t i = 0; i < 12; ++i) image[18 + i] = image[from + 2 * i];
  // Byte 513 takes no part in the sum. With 2, 1 and 0 at 512, 514 and 515 the length is 32 +
  // 65536 = 65568 bytes, which rounds up to 129 blocks.
  const int64_t bytes = static_cast<int64_t>(image[512]) * 16 + static_cast<int64_t>(image[514]) * 65536 +
                        static_cast<int64_t>(image[515]) * 256;
  const int64_t blocks = (bytes + 511) / 512;
  PutBE(image, 52, blocks, 2);
  PutBE(image, 54, blocks, 2);
}

std::string GetEnsoniqFileName(const ByteBuffer& image) {
  // An image too short to hold a type byte is treated as type 0, which leads to the default name
  // offset of 522.
  const int32_t type = image.Contains(50, 1) ? image[50] : 0;
  return BytesToText(image, NameOffset(type), 12, 2);
}

std::string CheckEnsoniqFileImage(const ByteBuffer& image) {
  std::string report;
  auto line = [&](const std::string& s) { report += s + kCrLf; };
  // Turns an error thrown inside one check into a report line, so the checks after it still run on
  // a short image.
  auto guarded = [&](const char* what, auto&& check) {
    try {
      check();
    } catch (const Error& e) {
      line(std::string("Check of ") + what + " failed: " + e.description());
    }
  };
  guarded("the sampler text", [&] {
    image.Check(2, 12);
    // Upper-casing lets the builder's mixed-case texts match. Only nine characters are compared
    // for the EPS text, because it is shorter than the 12-character field.
    const std::string s = Upper(Field(image, 2, 12));
    if (!(s.substr(0, 9) == "EPS FILE:" || s == "EPS-16 FILE:" || s == "ASR-10 FILE:"))
      line("Incorrect Sampler ID String: Showing |" + s + "|");
    if (s == "EPS-16 FILE:") line("Non-Standard Sampler ID String: Showing |" + s + "|");
  });
  guarded("the kind text", [&] {
    image.Check(34, 13);
    const std::string k = Upper(Field(image, 34, 13));
    bool ok = false;
    for (const char* p : {"INSTRUMENT", "BANK", "EFFECT", "SONG/SEQ", "SEQUENCE", "MACRO", "SYSTEM EX."})
      if (k.rfind(p, 0) == 0) ok = true;
    if (!ok) line("Non-Standard File ID String: Showing " + Trim(k));
  });
  guarded("the end-of-text mark", [&] {
    if (image[49] != 26) line("File Header End-Of-File Marker is incorrect: Showing " + HexUpper(image[49]));
  });
  guarded("the multi-file index", [&] {
    if (image[59] != 0) line("Possible Error in Multi-File Index - reported as no the first file.");
  });
  guarded("the sizes", [&] {
    const int64_t a = 512 * static_cast<int64_t>(GetWordBE(image, 52)) + 512;
    const int64_t b = static_cast<int64_t>(image.size());
    image.Check(512, 4);
    const int64_t c = static_cast<int64_t>(GetEnsoniqLength(image, 512)) + 512;
    const int64_t d = 512 * static_cast<int64_t>(GetWordBE(image, 552)) + 512;
    // Two arrangements pass: the header size, the real size and the packed length agree, or the
    // image is exactly one byte longer than all three stored sizes. A file of 10 blocks gives 512
    // * 10 + 512 = 5632 from the header.
    if (!((a == b && b == c) || (b == a + 1 && b == c + 1 && b == d + 1))) {
      line("The four file size locations do not agree.");
      line("  Size from Top Header:       " + std::to_string(a));
      line("  Actual Byte size:           " + std::to_string(b));
      line("  Size in Inst Header:        " + std::to_string(c));
      line("  File Size in INST_ID_FIELD: " + std::to_string(d));
    }
  });
  // The number word at a block's offset 4 against the one its slot calls for.
  auto numberWord = [&](const std::string& what, const std::string& pointerWhat, const std::string& field, int number,
                        int64_t at, int32_t want) {
    const int32_t got = GetWordBE(image, at + 4);
    if (got == want) return;
    line(what + std::to_string(number) + " does not have the correct " + field + " written to it.");
    line("  Pointer to " + pointerWhat + std::to_string(number) + " (" + std::to_string(at) + ") shows that it is " +
         std::to_string(got) + " instead of x" + Expected(want) + ".");
  };
  for (int layer = 1; layer <= 8; ++layer) {
    guarded("a layer", [&] {
      // A zero pointer marks an absent layer; it becomes exactly 512 here and ends the check
      // without a report.
      const int64_t l = static_cast<int64_t>(GetEnsoniqPointer(image, 612 + 4 * (layer - 1))) + 512;
      if (l <= 512) return;
      if (image[l] != 14) {
        line("The pointer to Layer " + std::to_string(layer) + " is not correct.");
        line("  Layer Size Byte: " + std::to_string(image[l]));
        line("  This byte should be xE0: ");
      }
      // The expected words rise by 64 a layer, from 1600 for layer 1 to 2048 for layer 8.
      numberWord("Layer ", "Layer", "Layer Number", layer, l, 1536 + 64 * layer);
    });
  }
  for (int n = 1; n <= 127; ++n) {
    guarded("a wavesample", [&] {
      const int64_t w = static_cast<int64_t>(GetEnsoniqPointer(image, 644 + 4 * n)) + 512;
      if (w <= 512) return;
      numberWord("WS ", "WS", "WS Number", n, w, 2112 + 64 * n);
    });
  }
  guarded("the effect block", [&] {
    // The model byte says whether there is an effect block and where its pointer lies, as in the layout.
    const int model = image[573];
    if (model != 254 && model != 255) return;
    const int64_t f = static_cast<int64_t>(GetEnsoniqPointer(image, model == 254 ? 1160 : 1156)) + 512;
    if (GetWordBE(image, f + 54) != 116) {
      line("Effect Pointer is possibly wrong, or the pointer written to the Effect block is incorrect.");
      line("  Pointer To Effect: " + std::to_string(f));
      line("  Effect Self-Pointer: " + HexUpper(image[f + 54]) + "-" + HexUpper(image[f + 55]));
    }
  });
  if (!report.empty()) WriteLog("Ensoniq file image check found faults:" + kCrLf + report);
  return report;
}

void UnwrapEnsoniqDiskImage(ByteBuffer& image) {
  if (!image.Contains(0, 8) || image.ToString().substr(0, 4) != "TDDF") return;
  const int32_t count = GetIntLE(image, 6);
  int64_t size = 0, offset = 8 + 10 * static_cast<int64_t>(count > 0 ? count : 0);
  for (int32_t i = 0; i < count; ++i) {
    // Table entries are 10 bytes long from offset 8: the kind in byte 0, the size at 2 and the
    // data offset at 6. The first entry of kind 11 wins.
    const int64_t e = 8 + 10 * static_cast<int64_t>(i);
    if (!image.Contains(e, 10)) return;
    if (image[e] == 11) {
      size = GetDWordLE(image, e + 2);
      offset = GetDWordLE(image, e + 6);
      break;
    }
  }
  // The image is untouched until the last line, so leaving here or on a cut-short table keeps the
  // container as it was.
  if (!image.Contains(offset, size)) return;
  ByteBuffer out(512);
  const std::string head = "\r\nEPS 16-Plus Disk" + std::string(65, ' ') + "\r\n" + std::string(77, ' ') + "\r\n26";
  for (size_t i = 0; i < head.size(); ++i) out[static_cast<int64_t>(i)] = static_cast<uint8_t>(head[i]);
  // The view points into the old image, so the data must be appended before that image is
  // replaced.
  out.append(image.View(offset, size));
  image = std::move(out);
}

std::string ChooseEnsoniqOSFile(Asker& asker) {
  for (;;) {
    Question choose;
    choose.kind = QuestionKind::ChooseFile;
    choose.file.folder = DataFolder().string();
    choose.file.fileName = "*.efe; *.efa";
    choose.file.filter = "Ensoniq OS Files (*.efe; *efa)|*.efe; *.efa";
    choose.file.open = true;
    choose.file.multiple = false;
    choose.file.title = "Open File";
    const std::string path = asker.Put(choose).text.value_or("");
    if (path.empty()) return {};
    // The path is kept as chosen: folder and file names are case-sensitive here.
    ByteBuffer head;
    // The type byte lies in the 512-byte header, so the rest of the file need not be read. If
    // fewer than 51 bytes arrive, the file counts as a wrong choice and the question follows.
    LoadFile(asker, path, head, 0, 512);
    if (head.Contains(50, 1) && IsOsFileType(head[50])) return path;
    if (asker.Message("Not an Ensoniq OS File; try again?", kYesNo | kCritical) != kYes) return {};
  }
}

}  // namespace velunor::ensoniq
