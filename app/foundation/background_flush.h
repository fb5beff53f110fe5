// Keeps the disk busy while a run works. Each new file a writer puts in place wakes one background thread,
// which syncs the file system that holds it; the flushes that order a run's writes (SyncFolderFileSystem,
// the fsync of a replaced file) then find little left to write, instead of waiting for every byte of the run
// at the end. The background flushes promise nothing by themselves: what a run makes durable, and when, is
// still decided by those calls alone.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace velunor {

// A new file now stands at target: its file system is synced in the background soon. Never blocks on the
// disk and never fails.
void NoteFileForBackgroundFlush(const std::filesystem::path& target);

// The error (an errno value) that a background flush of the file system with device dev met since the last
// call, 0 when none did; the error is cleared. SyncFolderFileSystem reports it, so a failed write-back the
// background thread saw is not lost.
int TakeBackgroundFlushError(dev_t dev);

}  // namespace velunor
