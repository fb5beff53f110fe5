// The program's error value. A routine that cannot handle a failure throws velunor::Error; the boundary
// helper of the enclosing routine (see report.h) logs it, asks the non-fatal question and either goes on
// or turns it into velunor::Cancelled, which the dispatcher catches.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velunor {

// Error numbers used across the program (the classic run-time numbers where the system names them).
namespace err {
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscriptOutOfRange = 9;   // a position or count outside a buffer
inline constexpr int32_t kBadFileNumber = 52;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kBadFileMode = 54;
inline constexpr int32_t kFileAlreadyOpen = 55;
inline constexpr int32_t kDeviceIO = 57;
inline constexpr int32_t kFileExists = 58;
inline constexpr int32_t kDiskFull = 61;
inline constexpr int32_t kInputPastEnd = 62;
inline constexpr int32_t kTooManyFiles = 67;
inline constexpr int32_t kPermissionDenied = 70;
inline constexpr int32_t kPathFileAccess = 75;
inline constexpr int32_t kPathNotFound = 76;
inline constexpr int32_t kInvalidCall = 5;
inline constexpr int32_t kTypeMismatch = 13;     // a text that does not convert to the number asked for
inline constexpr int32_t kBadFormat = 321;            // invalid file format: malformed or truncated input
}  // namespace err

class Error : public std::runtime_error {
 public:
  Error(int32_t number, std::string description, std::string source = {}, int32_t systemError = 0)
      : std::runtime_error(description), number_(number), systemError_(systemError),
        description_(std::move(description)), source_(std::move(source)) {}

  int32_t number() const { return number_; }
  // The library (errno / system) error number that accompanied the failure, 0 when none.
  int32_t systemError() const { return systemError_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }
  void setSource(std::string s) { source_ = std::move(s); }

 private:
  int32_t number_;
  int32_t systemError_;
  std::string description_;
  std::string source_;
};

// Thrown when the user chose to abort the whole operation (Cancel in the non-fatal error box, or No in the
// cancel poll). Caught by the dispatcher, never reported as an error.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "operation cancelled"; }
};

// Convenience for the frequent bounds and format failures.
[[noreturn]] inline void ThrowRange(const std::string& what, const std::string& source = {}) {
  throw Error(err::kSubscriptOutOfRange, what, source);
}
[[noreturn]] inline void ThrowFormat(const std::string& what, const std::string& source = {}) {
  throw Error(err::kBadFormat, what, source);
}

}  // namespace velunor
