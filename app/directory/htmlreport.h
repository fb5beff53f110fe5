// The reference report: the sample references (zones) of one or more instruments as an HTML page, one table
// per instrument, one row per reference ordered by low key.
#pragma once

#include <string>
#include <vector>

#include "model/wavfileinfo.h"
#include "model/zone.h"

namespace velunor {

class CHTMLReport {
 public:
  CHTMLReport();
  // Flushes into the remembered folder under the master name (nothing when either is empty).
  ~CHTMLReport();
  CHTMLReport(const CHTMLReport&) = delete;
  CHTMLReport& operator=(const CHTMLReport&) = delete;

  // Adds one reference: the zone's sample record, with its loop start, loop end and sample start fields
  // carrying the zone's key track, volume and pan.
  void AddRefs(const CKontaktStruct& zone);
  // Appends the section of the references added so far, titled with instName, and empties the list; with
  // writeFile also writes the whole page as dirPath/<legal instName>.html.
  void WriteReport(const std::string& dirPath, const std::string& instName, bool writeFile);
  // Writes the whole page as dirPath/<legal masterName>.html; nothing when dirPath is empty.
  void FlushReport(const std::string& dirPath, const std::string& masterName);
  void SetMasterName(const std::string& name) { master_ = name; }

  const std::string& Document() const { return doc_; }
  size_t PendingCount() const { return refs_.size(); }

 private:
  void WritePage(const std::string& dirPath, const std::string& name);
  std::string doc_;
  std::vector<CWAVFileInfo> refs_;
  bool keysAsNumbers_ = false;
  std::string lastDir_;
  std::string master_;
};

}  // namespace velunor
