// A run of .gig files over one pool for sources with more instruments than one file takes: the first file
// is folder/name.gig, each further one "name n.gig" (n = 1, 2, ...), numbered past files already there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "converters/togiga/giga_frame.h"

namespace velunor::togiga {

inline constexpr int32_t kGigaInstrumentsPerFile = 128;

class GigaFileSeries {
 public:
  // infoName: the files' INFO name ("" = name).
  // asker: where the alert prompts of the finished files and the status of a new file go.
  GigaFileSeries(Asker& asker, std::string folder, std::string name, GigaPool& pool, std::string infoName = {});
  // Names each further file after the one before it: "name 1.gig", then "name 1 1.gig", ...
  void NameAfterPrevious() { chained_ = true; }

  // Opens the instrument, first finishing a full file and opening the next. False: the user declined the
  // target (nothing more is written) or refused a finished file's alerts (refused() tells).
  bool BeginInstrument(const std::string& instrument);
  GigaOutputFile& out() { return *out_; }
  // Alerts of the file being written.
  std::string& alerts() { return alerts_; }
  // Finishes the last file (nothing when no instrument was written). False: its alerts were refused.
  bool Finish();
  bool refused() const { return refused_; }
  // Finishes the last file and hands the files to run: kGigaFailed when its alerts were refused,
  // cancelResult after a cancel, else kGigaDone.
  int32_t Close(GigaConversionRun& run, bool cancelled, int32_t cancelResult);
  int32_t instruments() const { return total_; }
  const std::vector<std::string>& written() const { return written_; }
  // The file being written or the first one's target.
  std::string current() const { return out_ ? out_->target() : first_; }

 private:
  Asker& asker_;
  std::string folder_, name_, first_, info_;
  GigaPool& pool_;
  std::unique_ptr<GigaOutputFile> out_;
  std::string alerts_;
  int32_t inFile_ = 0, total_ = 0, files_ = 0;
  bool refused_ = false;
  bool chained_ = false;
  std::vector<std::string> written_;
  // Finishes the file being written (last: the pool's last file) and lets it go; false when its alerts
  // were refused.
  bool FinishFile(bool last);
};

}  // namespace velunor::togiga
