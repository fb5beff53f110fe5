// MPC disks and program files: the partition table, the programs of a partition and the program image that
// gathers a program with the samples it names (layout in mpc_extract.h).
//
// Disk: block 0 holds from byte 64 the 32-bit LE start blocks of the partitions, the first always
// partition A, the rest up to the first zero; each partition is a FAT16 volume whose geometry comes from its
// own boot sector. Program (.pgm): 2 sample count N (16-bit LE, must fit the file) | 4 + 17i sample name i
// (16 characters and one byte) | 6 + 17N the program's name (16 characters).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::akai {

// One record of a program image.
struct MPCRecord {
  std::string tag;  // "MPCP" or "MPCS"
  std::string name;
  int64_t dataOffset = 0;
  int64_t dataSize = 0;
  int64_t next = 0;  // the offset of the next record
};
// The record at pos; a record that does not fit the image is a format error.
MPCRecord ReadMPCRecord(const ByteBuffer& image, int64_t pos);
std::vector<MPCRecord> ListMPCRecords(const ByteBuffer& image);

// Appends a name record (tag, 32-bit LE name length, the name, a zero byte when the length is odd) and the
// "MPCD" tag with the data size; the caller appends the data.
void MakeMPCRecord(ByteBuffer& record, std::string_view tag, std::string_view name, int64_t size);
// The offset of the first "MPCS" record named name (ignoring case), or 0.
int64_t FindMPCSample(const ByteBuffer& image, std::string_view name);

// The name of a root-directory entry: the eight characters at 0 and the eight at 12, each upper case and
// right-trimmed, ".", the extension in lower case.
std::string GetMPCFileName(const ByteBuffer& dir, int64_t offset);

// The start blocks of a disk's partitions ("Partition A" = index 0). A start past the medium is an error.
// A device's read and count questions go to the asker.
std::vector<int64_t> ReadMPCPartitionStarts(Asker& asker, std::string_view device);

// One file of a partition's root directory.
struct MPCFile {
  std::string name;  // GetMPCFileName
  std::string stem;  // upper case, no extension
  std::string ext;   // lower case
  int32_t cluster = 0;
  int64_t startBlock = 0;
  int64_t size = 0;
};
std::vector<MPCFile> ListMPCPartition(Asker& asker, std::string_view device, int64_t partitionStart);

// The sample count of a program file, checked against the file; a negative count or one whose table runs
// past the file is a format error.
int32_t MPCSampleCount(const ByteBuffer& program);

// Gathers a program and its samples into image (appended). A device or image source: the program whose
// first cluster begins at programStartBlock in the partition at partitionStart. A PC file source: the
// .pgm file, its samples taken from NAME.snd (else NAME.wav) beside it. Returns 0; failures throw.
int32_t ReadMPCProgram(Asker& asker, const std::string& source, ByteBuffer& image, int64_t partitionStart = 0,
                       int64_t programStartBlock = 0);

// Gathers the program an MPC disk path names ("{IMAGE}\\Partition X\\NAME.PGM", the name ignoring case) into
// image, as ReadMPCProgram does. A path that names no partition or program of the disk is a format error.
// The partition table's read and count questions go to the asker.
void ReadMPCProgramAtPath(Asker& asker, const std::string& itemPath, ByteBuffer& image);

// What the disk translation does with each program image it gathered: (image, destination folder, program
// name). Returns false to stop.
using MPCProgramSink = std::function<bool(const ByteBuffer& image, const std::string& dest, const std::string& name)>;

struct MPCTranslateResult {
  int32_t programs = 0;
  std::vector<std::string> failures;  // one line per program or partition that failed
  bool cancelled = false;             // the Cancel button stopped it before a program
};

// Translates the programs of the whole disk (itemName holds no "Partition": into dest + "MPC Disk", which
// dest names on return) or of the partition the item names ("... Partition C": into dest + "Partition C").
// The Cancel check between programs asks asker.
MPCTranslateResult TranslateMPCDisk(Asker& asker, const std::string& source, std::string& dest,
                                    const std::string& itemName, const MPCProgramSink& sink);

}  // namespace velunor::akai
