// Kontakt instruments (.nki) and multis (.nkm): compressed XML documents, read and written through the
// native library's container routines.
#pragma once

#include <cstdint>
#include <string>

namespace velunor {

// The XML text of the file; "" (and a log line) when it cannot be read.
std::string LoadKontaktXML(const std::string& path);
// Writes the text (up to and including "</NiSS_Program>" for an .nki, "</NiSS_Bank>" otherwise) back as a
// compressed file, replacing the old one only when complete. 0 written; 2 when the closing tag is missing
// (nothing written); else the library's error code.
int32_t SaveKontaktXML(const std::string& path, const std::string& text);

// A "@"-coded sample path as a Windows path; other texts unchanged.
std::string DecodeKontaktPath(const std::string& text);

}  // namespace velunor
