// The chunks of the SampleCell image: dfID names, FILP names, the bank of one and the object walk.
#include <algorithm>

#include "formats/samplecell/samplecell.h"
#include "samples/extract_util.h"

namespace velunor {

// Builds a dfID chunk: tag, big-endian length, the byte 4, the type padded or cut to four
// characters, then the identifier in decimal and the name, each behind a length byte. The name is
// cut to 255 so that its length fits that byte. The 7 in the length counts the byte 4, the type
// and the two length bytes: identifier 12 and name "Kick" give 2 + 4 + 7 = 13, a chunk of 21
// bytes.
ByteBuffer MakeSampleCellFileID(std::string_view type, int64_t identifier, std::string_view name) {
  const std::string id = std::to_string(identifier);
  const std::string n(name.substr(0, 255));
  ByteBuffer b;
  b.append(ByteBuffer::FromString("dfID"));
  b.resize(8);
  PutBE(b, 4, int64_t(id.size() + n.size() + 7));
  b.push_back(4);
  std::string t(type.substr(0, 4));
  t.resize(4, ' ');
  b.append(ByteBuffer::FromString(t));
  b.push_back(uint8_t(id.size()));
  b.append(ByteBuffer::FromString(id));
  b.push_back(uint8_t(n.size()));
  b.append(ByteBuffer::FromString(n));
  return b;
}

ByteBuffer PrependSampleCellFileID(std::string_view type, int64_t identifier, std::string_view name,
                                   const ByteBuffer& object) {
  ByteBuffer b = MakeSampleCellFileID(type, identifier, name);
  b.append(object);
  return b;
}

// Only a bare AIFF or AIFC gets the 512-byte name head and a dfID with identifier 0; an image that
// already has its head comes back unchanged.
ByteBuffer SampleCellImageOfLoneSample(const ByteBuffer& image, const std::string& name) {
  if (!image.Contains(0, 12) || image.Slice(0, 4).ToString() != "FORM") return image;
  const std::string form = image.Slice(8, 4).ToString();
  if (form != "AIFF" && form != "AIFC") return image;
  ByteBuffer out(512);
  out.Write(0, ByteBuffer::FromString(name.substr(0, 511)).span());
  out.append(PrependSampleCellFileID("AIFF", 0, name, image));
  return out;
}

// Returns the offset of the object itself, just behind its dfID, or -1. Type, identifier and name
// must all match.
int64_t FindSampleCellSampleData(const ByteBuffer& image, std::string_view type, int64_t identifier,
                                 std::string_view name) {
  const bool bare = image.Contains(0, 4) && (image.Slice(0, 4).ToString() == "dfID" || image.Slice(0, 4).ToString() == "FORM");
  int64_t at = bare ? 0 : 512;
  const int64_t end = int64_t(image.size());
  while (at + 8 <= end) {
    const std::string tag = image.Slice(at, 4).ToString();
    // The dfID's end is its object's start: a dfID at 512 with length 13 puts the object at 512 +
    // 8 + 13 = 533. On a mismatch the walk then skips dfID and object together.
    const int64_t next = at + 8 + int64_t(GetDWordBE(image, at + 4));
    if (tag == "dfID") {
      if (next + 8 > end) return -1;
      const SampleCellFileID id = ReadSampleCellFileID(image, at);
      if (id.type == type && id.identifier == identifier && id.name == name) return next;
      at = next + 8 + int64_t(GetDWordBE(image, next + 4));
    } else {
      at = next;  // the bank chunk, or an object without its dfID
    }
  }
  return -1;
}

std::string GetSampleCellFILPName(const ByteBuffer& image, int64_t entry, int64_t entrySize) {
  // A 68-byte entry holds the name behind a length byte at 32; the limit of 31 keeps it clear of
  // the type at 64. Other sizes hold a path behind a length byte at 69, so "C:\Kits\Snare.aif"
  // gives "Snare.aif".
  if (entrySize == 68) return xutil::CutNul(image.Slice(entry + 33, std::min<int64_t>(image[entry + 32], 31)).ToString());
  const std::string path = image.Slice(entry + 70, image[entry + 69]).ToString();
  const size_t cut = path.find_last_of(":\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Inserts a bank with a single FILP entry before the instrument at pos. The entry and the dfID
// written behind the bank carry the same type, identifier and cut name, which is how
// FindSampleCellSampleData gets from one to the other.
void WrapSampleCellInstrument(ByteBuffer& image, std::string_view name, int64_t pos) {
  const std::string type = image.Slice(pos + 8, 4).ToString();
  const std::string n(name.substr(0, 31));
  ByteBuffer w(196);
  const auto text = [&](int64_t at, std::string_view s) { w.Write(at, ByteBuffer::FromString(s).span()); };
  text(0, "FORM");
  // The chunk lengths must change with the layout: 188 is 196 less the 8-byte head, and the FILP's
  // 76 is 8 bytes of count and entry size plus one 68-byte entry, which starts at 48.
  PutBE(w, 4, 188);
  text(8, "MixD");
  text(12, "FVER");
  PutBE(w, 16, 4);
  text(20, "Monk");
  text(24, "ANNO");
  text(32, "FILP");
  PutBE(w, 36, 76);
  PutBE(w, 40, 1);
  PutBE(w, 44, 68);
  w[48] = 3;
  text(49, "Mac");
  PutBE(w, 76, kWrappedInstrumentId);
  w[80] = uint8_t(n.size());
  text(81, n);
  text(112, type);
  text(116, "InsP");
  PutBE(w, 120, 72);
  PutBE(w, 124, 1);
  PutBE(w, 128, 64);
  PutBE(w, 132, 99, 2);
  PutBE(w, 140, 1, 2);
  PutBE(w, 142, 21, 2);
  PutBE(w, 144, 108, 2);
  w.append(MakeSampleCellFileID(type, kWrappedInstrumentId, n));
  ByteBuffer out = image.Slice(0, pos);
  out.append(w);
  out.append(image.View(pos, int64_t(image.size()) - pos));
  image = std::move(out);
}

void ReverseBytes(ByteBuffer& buffer, int64_t at, int64_t count) {
  auto v = buffer.MutableView(at, count);
  std::reverse(v.begin(), v.end());
}

}  // namespace velunor
