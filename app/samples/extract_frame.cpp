#include "samples/extract_frame.h"

#include "foundation/error.h"
#include "foundation/status.h"

namespace velunor {

namespace {

void OpenExtraction(ExtractPass& pass, const ExtractSteps& steps) {
  if (steps.readSource) steps.readSource(pass);
  OpenBankTarget(pass.dest, pass.bt, pass.table, pass.target);
  if (steps.named) steps.named(pass);
  if (steps.openStatus) steps.openStatus(pass);
  else GetTargetSampleExtension(pass.shown, pass.opts, pass.target, pass.ext);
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
    if (pass.statusOpen) ShowStatus(-1);
    throw;
  } catch (const Error& e) {
    CloseBankTarget(pass.bt, true);
    ShowExtractionError(e, steps.errorName ? steps.errorName(pass) : pass.shown, pass.ext);
    if (pass.statusOpen) ShowStatus(-1);
    return kExtractNothing;
  }
  if (pass.statusOpen) ShowStatus(-1);
  return result;
}

}  // namespace velunor
