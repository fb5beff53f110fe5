// Where a Fantom card's files live: a mounted folder (a card reader, or any folder standing for the card's
// root) or a FAT image file reached through mtools (mmd, mcopy, mdir, mren, mmove, mdel, mrd, started with
// an argument vector). Relative paths use "/" between components and are looked up without regard to case,
// as a FAT volume does; new items are created with the spelling given. A store shows the long loads of its
// file copies in the status window of the asker of the run it was opened for.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"

namespace velunor::roland {

class CardStore {
 public:
  struct Entry {
    std::string name;
    bool folder = false;
  };
  virtual ~CardStore() = default;

  // The item's path with its stored spelling, nullopt when it does not exist.
  virtual std::optional<std::string> Find(const std::string& rel) = 0;
  bool Exists(const std::string& rel) { return Find(rel).has_value(); }
  virtual bool IsFolder(const std::string& rel) = 0;
  // Creates one folder; its parent must exist. Throws velunor::Error on failure.
  virtual void MakeFolder(const std::string& rel) = 0;
  // The items of a folder (no "." or ".."); empty for a missing folder.
  virtual std::vector<Entry> List(const std::string& rel) = 0;
  virtual ByteBuffer ReadFile(const std::string& rel) = 0;
  // Writes a complete new version of the file: to a temporary name in the same folder, then renamed over
  // the target; on failure the old file is untouched and the temporary one removed.
  virtual void WriteFile(const std::string& rel, const ByteBuffer& bytes) = 0;
  // Renames or moves an item inside the store; the target must not exist.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Removes a file, or a folder with everything in it.
  virtual void Remove(const std::string& rel) = 0;
  // Copies a host file into the store (atomically, as WriteFile) and out of it.
  virtual void CopyIn(const std::filesystem::path& host, const std::string& rel) = 0;
  virtual void CopyOut(const std::string& rel, const std::filesystem::path& host) = 0;
  // A text naming the store in messages.
  virtual std::string Describe(const std::string& rel) const = 0;
};

class FolderCardStore : public CardStore {
 public:
  FolderCardStore(Asker& asker, std::filesystem::path root) : asker_(asker), root_(std::move(root)) {}
  std::optional<std::string> Find(const std::string& rel) override;
  bool IsFolder(const std::string& rel) override;
  void MakeFolder(const std::string& rel) override;
  std::vector<Entry> List(const std::string& rel) override;
  ByteBuffer ReadFile(const std::string& rel) override;
  void WriteFile(const std::string& rel, const ByteBuffer& bytes) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& rel) override;
  void CopyIn(const std::filesystem::path& host, const std::string& rel) override;
  void CopyOut(const std::string& rel, const std::filesystem::path& host) override;
  std::string Describe(const std::string& rel) const override;
  // The host path of a relative path, resolved without regard to case where it exists.
  std::filesystem::path HostPath(const std::string& rel);
  const std::filesystem::path& root() const { return root_; }

 private:
  Asker& asker_;
  std::filesystem::path root_;
};

class FatImageCardStore : public CardStore {
 public:
  FatImageCardStore(Asker& asker, std::filesystem::path image) : asker_(asker), image_(std::move(image)) {}
  std::optional<std::string> Find(const std::string& rel) override;
  bool IsFolder(const std::string& rel) override;
  void MakeFolder(const std::string& rel) override;
  std::vector<Entry> List(const std::string& rel) override;
  ByteBuffer ReadFile(const std::string& rel) override;
  void WriteFile(const std::string& rel, const ByteBuffer& bytes) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& rel) override;
  void CopyIn(const std::filesystem::path& host, const std::string& rel) override;
  void CopyOut(const std::string& rel, const std::filesystem::path& host) override;
  std::string Describe(const std::string& rel) const override;

 private:
  struct Result {
    int status = -1;
    std::string out;
    std::string err;
  };
  Result Mtools(const std::string& tool, std::vector<std::string> args);
  void MtoolsOrThrow(const std::string& tool, std::vector<std::string> args, const std::string& what);
  std::string Target(const std::string& rel) const { return "::/" + rel; }
  Asker& asker_;
  std::filesystem::path image_;
};

// A folder store for a folder, a FAT image store for a regular file.
std::unique_ptr<CardStore> OpenCardStore(Asker& asker, const std::filesystem::path& root);

// Writes bytes as a new version of target (temporary file in target's folder, renamed; flushed first when it
// replaces a file or with FileSync::kAlways: see foundation/files.h).
void ReplaceFileAtomically(const std::filesystem::path& target, const ByteBuffer& bytes,
                           FileSync sync = FileSync::kWhenReplacing);

// "a/b" joined with "c"; either may be empty.
std::string JoinRel(const std::string& a, const std::string& b);

}  // namespace velunor::roland
