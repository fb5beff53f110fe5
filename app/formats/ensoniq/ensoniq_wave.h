// Sample files (WAV, AIFF and the other single-sample types the sample reader knows) turned into Ensoniq
// instruments with the instrument builder, written as .efe files into a PC folder or onto a volume
// ("{IMAGE}\DIR", missing directories made).
//
// Key mapping, with a low key of -1 (the settings): SingleSampleMapping 0 stacks every file over the whole
// range SSM_LoKey..SSM_HiKey, each in a layer of its own; 1 gives each file one key rising from SSM_LoKey
// (a new instrument "<base> 1", "<base> 2" ... past SSM_HiKey; a single file sits on key 60); other values
// take each file's own key range. With a low key of 0 or more every file spans the caller's range.
// An instrument that is full is written and the file that did not fit starts the next one; a file too big
// even for an empty instrument is skipped with a message. Data are made 16-bit big-endian from the byte
// order and width the file declares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "samples/sampleinfo.h"

namespace velunor::ensoniq {

// 2 done, 1 when the list holds no sample file, an instrument could not be written or the user stopped.
// Every file handled leaves the list; instrument is the buffer being built (cleared between instruments).
// The files skipped are named through the asker.
uint8_t WaveToEnsoniq(Asker& asker, const std::string& destination, ByteBuffer& instrument,
                      std::vector<std::string>& files, const std::string& ignoredText, int32_t ignoredNumber,
                      int32_t loKey, int32_t hiKey);

// The entry for E-mu EOS sources with an Ensoniq target: the work-in-progress message; 1.
int32_t EOSToEnsoniqPlaceholder(Asker& asker, const std::string& destination, const ByteBuffer& source,
                                int32_t folderBlock, bool showMessage);

// The 16-bit big-endian data of a sample file whose header info describes (its width and byte order);
// throws err::kBadFormat for data the conversion does not know.
ByteBuffer LoadEnsoniqSampleData(Asker& asker, const std::string& path, SampleInfo& info);

}  // namespace velunor::ensoniq
