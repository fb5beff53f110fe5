/*
 * Builds an HTML page in memory, one section per instrument, and writes it out as a file.
 * References gather in refs_ through AddRefs until WriteReport turns them into a table at the end
 * of doc_ and empties the list for the next instrument. Each WriteReport call also remembers its
 * folder, which the destructor combines with the master name for a last write, so the name has to
 * be set before the object goes away. That write and the immediate one asked for with writeFile
 * both go through WritePage.
 */
#include "directory/htmlreport.h"

#include <algorithm>
#include <filesystem>

#include "formats/soft/kontakt_text.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/paths.h"

namespace velunor {

namespace {

const char* const kHead =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
    "<meta name=\"GENERATOR\" content=\"Morphane Generator\"><title>Morphane Report</title></head>"
    "<body bgcolor=\"#FFFFFF\">";
const char* const kFoot =
    "<p><font size=\"1\" face=\"Verdana\"><em>Sample references listed by Velunor.</em></font></p></body></html>";
const char* const kRowColours[] = {"649ECE", "85BD75"};
// Order and number must match the values array in WriteReport: a column added or moved in only one
// of them puts figures under the wrong title.
const char* const kColumns[] = {"Sample Name", "Channels", "Sample Rate", "Byte Amt", "Loops",
                                "Lo Key", "Hi Key", "Lo Vel", "Hi Vel", "Root Key",
                                "Coarse Tune", "Fine Tune", "KeyTrack", "Volume", "Pan"};

// Names come from instrument files: the characters that HTML gives a meaning are written as entities.
std::string Escape(const std::string& text) { return EscapeXMLText(text); }

}  // namespace

CHTMLReport::CHTMLReport() : doc_(kHead) {}

CHTMLReport::~CHTMLReport() {
  // An exception that left the destructor would end the program, so a failed write is logged here
  // instead.
  try {
    FlushReport(lastDir_, master_);
  } catch (const std::exception& e) {
    WriteLog(std::string("The reference report was not written: ") + e.what());
  }
}

void CHTMLReport::AddRefs(const CKontaktStruct& zone) {
  CWAVFileInfo w = zone.wInfo;
  w.LS = zone.KeyTrack;
  w.LE = zone.Volume;
  w.SS = zone.Pan;
  refs_.push_back(std::move(w));
}

void CHTMLReport::WriteReport(const std::string& dirPath, const std::string& instName, bool writeFile) {
  std::string s = "<p><font face=\"Verdana\" size=\"3\">Morphane Report for " + Escape(instName) + "<br>" +
                  std::to_string(refs_.size()) + " References</font></p>";
  s += "<table border=\"0\" cellpadding=\"4\" cellspacing=\"4\"><tr>";
  for (const char* title : kColumns)
    s += std::string("<td align=\"center\" bgcolor=\"#000000\"><font color=\"#FFFFFF\" size=\"2\" "
                     "face=\"Verdana\"><strong>") +
         title + "</strong></font></td>";
  s += "</tr>";
  // By low key; equal keys keep the order in which they were added.
  std::vector<const CWAVFileInfo*> rows;
  // These pointers refer into refs_, which must not grow or be cleared until the rows are written.
  for (const auto& r : refs_) rows.push_back(&r);
  std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->LoKey < b->LoKey; });
  // Applies to the low and high key only; the root key is printed as a plain number either way.
  auto key = [this](int32_t k) { return keysAsNumbers_ ? std::to_string(k) : NoteName(k); };
  for (size_t i = 0; i < rows.size(); ++i) {
    const CWAVFileInfo& r = *rows[i];
    // Only the sample name is free text and needs escaping; the other cells are numbers or note
    // names.
    const std::string values[] = {Escape(r.Name), std::to_string(r.Channels), std::to_string(r.SampleRate),
                                  std::to_string(r.DataSize), std::to_string(r.numLoops), key(r.LoKey),
                                  key(r.HiKey), std::to_string(r.LoVel), std::to_string(r.HiVel),
                                  std::to_string(r.RootKey), std::to_string(r.CoarseTune),
                                  std::to_string(r.FineTune), std::to_string(r.LS), std::to_string(r.LE),
                                  std::to_string(r.SS)};
    s += "<tr>";
    for (const auto& v : values)
      s += std::string("<td align=\"center\" bgcolor=\"#") + kRowColours[i % 2] +
           "\"><font size=\"2\" face=\"Verdana\">" + v + "</font></td>";
    s += "</tr>";
  }
  s += "</table>";
  doc_ += s;
  refs_.clear();
  // Kept even when writeFile is false, since the destructor has no other source for the folder.
  lastDir_ = dirPath;
  if (writeFile) WritePage(dirPath, instName);
}

void CHTMLReport::FlushReport(const std::string& dirPath, const std::string& masterName) {
  if (dirPath.empty() || masterName.empty()) return;
  WritePage(dirPath, masterName);
}

void CHTMLReport::WritePage(const std::string& dirPath, const std::string& name) {
  doc_ += kFoot;
  const std::filesystem::path target = std::filesystem::path(dirPath) / (MakeLegalName(name) + ".html");
  WriteFileReplacing(target, [&](int fd) {
    WriteAt(fd, reinterpret_cast<const uint8_t*>(doc_.data()), doc_.size(), 0, "CHTMLReport");
  });
}

}  // namespace velunor
