// The error reports the converters into Ensoniq instruments and E-mu banks share.
#pragma once

#include <functional>
#include <string>

#include "foundation/error.h"
#include "foundation/question.h"

namespace velunor::converters {

// A failed conversion into Ensoniq instruments: the log line "<routine> Error: <description>", the reported
// error "<routine>: <description>" and the box "There was an error converting <subject>." with the
// description (title "Translation Error").
void ShowEnsoniqConversionError(Asker& asker, const std::string& routine, const std::string& subject, const Error& e);

// A failed conversion into an E-mu bank (no box: the caller's error text says it): the log line naming the
// destination and the error's numbers, and the reported error. Returns the description.
std::string NoteBankConversionError(const std::string& routine, const std::string& destination, const Error& e);

// Runs body, the writing of a bank into destination under the status line its caller opened on asker's
// window (a failed write sets why and throws): a cancel makes the text "cancelled", an error the description
// NoteBankConversionError notes. Then closes the status line and hands the text (empty when body ran
// through) to error.
void RunBankConversion(Asker& asker, const std::string& routine, const std::string& destination, std::string* error,
                       const std::function<void(std::string& why)>& body);

// The directory name of a bank on an E-mu disk (the name cut or padded to 15 characters and "X"); on a PC
// the name itself.
std::string BankDirectoryName(const std::string& destination, const std::string& name);

}  // namespace velunor::converters
