// The smallest file services: existence, attributes, 64-bit lengths, file times, and the table of numbered
// open files (numbers 1 to 255) through which the program's byte-access file routines address open files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velunor {

bool FileExists(std::string_view path);           // false for "", "." and ".."; a folder exists
uint32_t GetFileAttr(std::string_view path);      // attribute bits (see kAttr*), 0 when unreadable
double GetFileLength(std::string_view path);      // bytes; 0 for a missing file
bool EqualFileTime(uint32_t lowA, uint32_t highA, uint32_t lowB, uint32_t highB);

inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kAttrNormal = 0x80;

// Numbered open files.
enum class FileMode { Read, ReadWrite, Append };
int GetFreeFileNumber();  // lowest free number 1..255, 0 when none
// Opens the path under the given number (from GetFreeFileNumber); ReadWrite creates a missing file.
// Throws velunor::Error on failure.
void OpenFileNumber(int number, const std::filesystem::path& path, FileMode mode);
// Puts a descriptor the caller opened under the number (from GetFreeFileNumber); the number owns it from
// then on (CloseFileNumber closes it). Throws velunor::Error like OpenFileNumber, closing the descriptor.
void AdoptFileNumber(int number, int fd);
int FileDescriptor(int number);  // the open descriptor, -1 when the number is not open
void CloseFileNumber(int number);  // harmless when not open

}  // namespace velunor
