/*
 * Spreads instruments over as many .gig files as they need. A file is opened only when an
 * instrument asks for it, and a full one is finished against the shared pool before the next is
 * opened. out() may be used only after BeginInstrument has returned true, and Close ends the run
 * by handing over the paths of the finished files.
 */
#include "converters/togiga/giga_series.h"

#include <filesystem>

#include "foundation/status.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

namespace {

constexpr int32_t kNumberExisting = 128;

}  // namespace

GigaFileSeries::GigaFileSeries(Asker& asker, std::string folder, std::string name, GigaPool& pool,
                               std::string infoName)
    : asker_(asker), folder_(std::move(folder)), name_(std::move(name)), info_(infoName.empty() ? name_ : std::move(infoName)),
      pool_(pool) {}

bool GigaFileSeries::BeginInstrument(const std::string& instrument) {
  if (out_ && inFile_ >= kGigaInstrumentsPerFile) {
    SetStatusText(asker_, "Bank \"" + name_ + "\" has more than " + std::to_string(kGigaInstrumentsPerFile) +
                  " Presets to convert.\r\nCleaning up " + out_->target() +
                  " and then writing a new file, please wait...");
    if (!FinishFile(false)) return false;
    // The finished file has already presented these alerts, so the next file starts with none.
    alerts_.clear();
  }
  if (!out_) {
    std::string target;
    if (files_ == 0) {
      target = GigaTargetPath(asker_, folder_, name_);
      first_ = target;
    } else {
      // The further files take the name the first one was given.
      const std::string stem = fs::path(chained_ && !written_.empty() ? written_.back() : first_).stem().string();
      target = GigaTargetPath(asker_, folder_, chained_ ? stem : stem + " " + std::to_string(files_), kNumberExisting);
    }
    if (target.empty()) return false;
    out_ = std::make_unique<GigaOutputFile>(asker_, target, info_);
    ++files_;
    inFile_ = 0;
  }
  out_->BeginInstrument(instrument);
  ++inFile_;
  ++total_;
  return true;
}

bool GigaFileSeries::FinishFile(bool last) {
  if (!out_->Finish(asker_, pool_, alerts_, last)) {
    // Dropping the file here leaves nothing open, so a later Finish returns true; callers have to
    // ask refused() to learn of the refusal.
    refused_ = true;
    out_.reset();
    return false;
  }
  written_.push_back(out_->target());
  out_.reset();
  return true;
}

bool GigaFileSeries::Finish() { return !out_ || FinishFile(true); }

int32_t GigaFileSeries::Close(GigaConversionRun& run, bool cancelled, int32_t cancelResult) {
  if (!Finish()) return run.result = kGigaFailed;
  run.written = written_;
  return run.result = cancelled ? cancelResult : kGigaDone;
}

}  // namespace velunor::togiga
