// Akai S1000/S3000 drive scan (log and strip) and the rebuild of a drive image from the scan's record files.
//
// Log: a text overview of every partition, volume and program, and raw copies (".rdt") of the partition
// headers, allocation tables, volume directories, programs, multis and samples, written into a fresh record
// folder. The log never writes to the drive; the header repairs it makes go into the copies only.
// Strip: overwrites free clusters, the unused tail of every program's last cluster and all sample audio with
// the fill byte 253, leaving allocation tables, volume slots, directories, programs and sample headers alone.
// Rebuild: lays the record files (or, for sample data, a folder of .s files) back into a new drive image,
// each object along its own cluster chain. Input files are never changed.
//
// Record file names (label "Partition A", "Partition B", ...; names are the right-trimmed Akai names):
//   label.rdt                                   partition header, 4 blocks
//   label FAT.rdt                               blocks 3.. of the partition (at least 45; the table of cluster
//                                               c at 266 + 2c), as many as the partition's clusters need
//   label; Volume V.rdt                         the volume directory, whole blocks
//   label; Volume V; Program P.rdt              a program (Multi M for a multi), whole blocks
//   label; Volume V; Sample S.rdt               a sample: its whole clusters, or its first block only
// Partition A's FAT record holds the drive's partition table at 15872 (absolute block 34); every record is laid
// back exactly as it was recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/blocks.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::akai {

enum class AkaiScanMode { kStrip = 0, kLog = 2, kEdit = 4 };
// Which sample data the log records for samples that programs play: none (header blocks only, as for every
// other sample), header blocks, or whole clusters.
enum class AkaiSampleRecords { kNone, kHeaders, kWhole };

struct AkaiScanRequest {
  AkaiScanMode mode = AkaiScanMode::kLog;
  AkaiSampleRecords samples = AkaiSampleRecords::kWhole;
  // Log: the folder in which a fresh record folder is made.
  std::string recordParent;
  // Strip: the user confirmed it; without it strip does nothing and returns 0.
  bool stripConfirmed = false;
};

struct AkaiScanResult {
  int32_t code = 0;          // 2 when the scan ran to its end, 0 when it stopped at the start
  std::string logText;       // log: the overview, lines ending CR LF
  std::string recordFolder;  // log: the fresh folder that holds the records, ending in "/"
  std::vector<std::string> records;   // log: the record file names written, in order
  std::vector<std::string> problems;  // damage met and stepped over (chains, slots, failed reads)
  int64_t bytesStripped = 0;          // strip: bytes overwritten with 253
  bool cancelled = false;             // strip: the Cancel button stopped it (what was stripped stays so)
};

// The drive commands' questions, put to the asker: "Record
// samples?" and "Strip samples?" (log), the strip confirmation. False when the user cancelled the strip.
bool AskAkaiScanQuestions(Asker& asker, AkaiScanRequest& request);

// Runs the scan on a device or drive image. Throws velunor::Error when the drive has no readable Akai
// partition table or the record folder cannot be made; damage inside a partition is reported in problems
// and the scan goes on. The Cancel check between steps asks asker.
AkaiScanResult ScanAkaiDrive(Asker& asker, std::string_view devicePath, const AkaiScanRequest& request,
                             const BlockRoutes& routes = ProgramBlockRoutes());

// The record file name of an object (kind "Program", "Multi", "Sample"; empty volume: the partition
// header; volume "FAT" with empty kind: not used - see AkaiFatRecordName).
std::string AkaiRecordName(int partition, std::string_view volume = {}, std::string_view kind = {},
                           std::string_view name = {});
std::string AkaiFatRecordName(int partition);

// The repairs the log and the rebuild make to a sample header in a copy: byte 15 becomes 128; a loop count
// (16) above 8 becomes 1 when the mode (19) is below 2, else 0; a play end (34) of 0 becomes words (26) - 1.
void RepairAkaiSampleHeader(ByteBuffer& record);

struct AkaiRebuildRequest {
  std::string recordFolder;
  std::string imagePath;     // the drive image to make (written through a temporary file, then renamed)
  std::string samplesFolder; // optional folder of NAME.s files for the sample data
};

struct AkaiRebuildResult {
  std::string imagePath;
  int32_t discrepancies = 0;            // samples whose size stayed unresolved
  std::vector<std::string> logLines;    // the size reports (also written to the log)
  std::vector<std::string> warnings;    // missing and invalid .s files
  std::vector<std::string> problems;    // damaged chains and records
  bool cancelled = false;               // the Cancel button stopped it: no image is left (imagePath empty)
};

// Builds the drive image. Throws velunor::Error when partition A's FAT record is missing or short, or the
// image cannot be written; no image is left behind then. The Cancel check between steps asks asker.
AkaiRebuildResult RebuildAkaiDrive(Asker& asker, const AkaiRebuildRequest& request);

// The message the drive command shows after a rebuild with unresolved samples ("" when none).
std::string AkaiRebuildSummary(const AkaiRebuildResult& result);

}  // namespace velunor::akai
