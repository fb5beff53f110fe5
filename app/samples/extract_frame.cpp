#include "samples/extract_frame.h"

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "samples/layer_options.h"

namespace velunor {

SamplePathRules::SamplePathRules(ExtractPass& pass)
    : bt(pass.bt),
      bank(pass.bank),
      temps(!pass.bank && pass.flags().tempFiles),
      code(pass.code()),
      target(pass.target),
      folder(WithSlash(pass.dest)),
      dest(pass.dest),
      sourceName(pass.shown),
      ext(pass.ext) {}

std::string SamplePathRules::Numbered(const std::string& name, int32_t running, int32_t channels,
                                      int32_t& fantom) const {
  return NumberedSamplePath(bt, temps, code, target, folder, sourceName, name, running, channels, fantom, ext);
}

int32_t ClaimSampleFile(Asker& asker, std::string& path, const std::string& ext, int32_t flags, int32_t& last) {
  // Skip All answers for the files that exist only: ClaimTargetFile lets a new file through.
  if (last == tfc::kYesToAll) return tfc::kWrite;
  return ClaimTargetFile(asker, path, ext, flags, last);
}

namespace {

// A bank target's run only begins its bank: the sample data go into the bank file, the sample headers
// into the header file beside it, for a bank writer to finish. This program has none (translations into
// those targets are refused too), so as the end product of an extraction the user would be left with a
// file no player reads: refused before anything is written (an older bank of that name stays as it is).
void RefuseLoneBank(ExtractPass& pass) {
  if (!pass.bank || pass.mode == 2) return;
  const std::string description =
      "samples extracted into a " + FileTypeExtensionOf(pass.target) +
      " bank on their own make no file a player reads, and this program has no writer that finishes such a "
      "bank; nothing was written";
  // The bank's name in row 0 is the caller's input: taken off as the opening would have.
  pass.table.Set(0, 0, "");
  pass.table.Set(0, 1, "");
  NoteReportedError(description);
  throw Error(err::kInvalidCall, description, "ExtractSamples");
}

void OpenExtraction(ExtractPass& pass, const ExtractSteps& steps) {
  if (steps.readSource) steps.readSource(pass);
  RefuseLoneBank(pass);
  OpenBankTarget(pass.dest, pass.bt, pass.table, pass.target);
  if (steps.named) steps.named(pass);
  if (steps.openStatus) steps.openStatus(pass);
  else GetTargetSampleExtension(pass.asker(), pass.shown, pass.opts, pass.target, pass.ext);
  pass.statusOpen = true;
  if (steps.prepare) steps.prepare(pass);
  if (steps.table == TableStart::Clear) pass.table.Clear();
  else if (steps.table == TableStart::FirstPath) pass.table.SetPath(0, "");
}

void CloseExtraction(ExtractPass& pass) {
  if (!pass.bank || !pass.closeBank) return;
  CloseBankTarget(pass.bt);
  if (pass.writeHeaders) WriteBankHeaders(pass.dest, pass.bankHeaders);
}

}  // namespace

int32_t RunExtractorFrame(ExtractPass& pass, const ExtractSteps& steps) {
  const RunLayerOptions options;
  if (steps.remapTarget) pass.remap = RemapSampleTarget(pass.target);
  pass.bank = IsBankSampleTarget(pass.target);
  pass.word = pass.bank ? 3 : pass.opts.isText ? 0 : pass.opts.value;
  if (steps.settle) steps.settle(pass);
  int32_t result = kExtractNothing;
  try {
    OpenExtraction(pass, steps);
    result = steps.body(pass);
    CloseExtraction(pass);
    if (steps.finish) steps.finish(pass);
  } catch (const Cancelled&) {
    CloseBankTarget(pass.bt, true);
    if (pass.statusOpen) ShowStatus(pass.asker(), -1);
    throw;
  } catch (const Error& e) {
    CloseBankTarget(pass.bt, true);
    ShowExtractionError(pass.asker(), e, steps.errorName ? steps.errorName(pass) : pass.shown, pass.ext);
    if (pass.statusOpen) ShowStatus(pass.asker(), -1);
    return kExtractNothing;
  }
  if (pass.statusOpen) ShowStatus(pass.asker(), -1);
  return result;
}

}  // namespace velunor
