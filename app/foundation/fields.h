// Named fields of fixed binary records (sample-file chunks, Roland sample headers, sampler records), read,
// written and dumped through one description per record. The descriptions live in tools/gen/records/*.tsv and
// tools/gen/gen_records.py turns each into a header of `Field` constants (`rec::<record>::kRootKey`) and a
// `kAll` list in record order.
//
// A Field is relative to its record: the caller passes the record's base, the byte offset of the record in
// the buffer (a chunk's start, a header inside a file image, the n-th entry of a table), so a record that
// sits in different places of different images keeps one description.
//
//   offset  bytes from the base          width  stored bytes, 1..4
//   order   kLE, kBE or kU8 (one byte)    bitLo, bits  the value's bits inside the stored word
//   bias    stored = value + bias         min, max     the value's range
//
// The stored word is read sign-extended when the stored range goes below zero (min + bias < 0), unsigned
// otherwise. Get and Put check that the whole stored word lies inside the buffer (velunor::Error with
// err::kSubscriptOutOfRange and the position otherwise); nothing outside the field's bits changes. Put stores
// the low bits of value + bias exactly as PutLE/PutBE of the same width do (a whole field) or masked into the
// field's bits (a bit field); it does not clamp to min..max, which is what InRange is for.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor::rec {

enum class Order : uint8_t { kLE, kBE, kU8 };

struct Field {
  int32_t offset;
  uint8_t width;
  Order order;
  uint8_t bitLo;
  uint8_t bits;
  int32_t bias;
  int64_t min;
  int64_t max;

  constexpr bool IsBitField() const { return bitLo != 0 || bits != 8 * width; }
  constexpr bool IsSigned() const { return min + bias < 0; }
};

struct NamedField {
  std::string_view name;
  Field field;
};

// The value of f in the record at base.
int64_t Get(const ByteBuffer& buf, int64_t base, const Field& f);
// Stores value in the record at base.
void Put(ByteBuffer& buf, int64_t base, const Field& f, int64_t value);
constexpr bool InRange(const Field& f, int64_t value) { return value >= f.min && value <= f.max; }

// One "Name<TAB>value" line per field, in list order.
std::string DumpFields(const ByteBuffer& buf, int64_t base, std::span<const NamedField> fields);

}  // namespace velunor::rec
