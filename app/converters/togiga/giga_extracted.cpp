/*
 * Takes samples into a .gig pool by way of temporary WAV files: ExtractTempWaves has an extractor
 * write them and list them in a table, then PoolExtractedSamples loads each one, adds it to the
 * pool and removes the files when it returns or throws.
 */
#include "converters/togiga/giga_extracted.h"

#include <filesystem>

#include "converters/togiga/wav_to_giga.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "samples/sampleinfo.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

int32_t ExtractTempWaves(ImageExtractor extract, Asker& asker, const ByteBuffer& image, SampleNameTable& table) {
  std::string temp = GetTempFolder();
  int32_t wav = ft::kWav;
  return extract(asker, image, 2, temp, table, wav, ExtractOptions::Number(xopt::kTempFiles));
}

std::vector<PooledWave> PoolExtractedSamples(Asker& asker, SampleNameTable& table, GigaPool& pool, std::string& alerts,
                                             const std::function<std::string(size_t, const std::string&)>& name,
                                             int32_t rate) {
  const std::vector<size_t> rows = table.FilledRows();
  // Declared after rows, so its destructor runs while rows still exists; a file that cannot be
  // removed is passed over.
  struct Remove {
    const SampleNameTable& table;
    const std::vector<size_t>& rows;
    ~Remove() {
      std::error_code ec;
      for (size_t r : rows) fs::remove(table.Get(r, 0), ec);
    }
  } remove{table, rows};
  // One element for each table row, filled or not, so a row that is left out keeps pool -1.
  std::vector<PooledWave> waves(table.rows());
  UsedNames used;
  for (size_t row : rows) {
    const std::string& file = table.Get(row, 0);
    try {
      SampleInfo info;
      ByteBuffer data = LoadSample16(asker, file, info);
      PooledWave w;
      w.channels = info.Channels;
      // Two bytes a sample: 8000 bytes of stereo are 2000 frames. The size has to be read before
      // data is moved into the pool.
      w.frames = static_cast<int32_t>(data.size() / (2 * size_t{info.Channels}));
      if (w.frames < 1) throw Error(err::kBadFormat, "the sample holds no data", "PoolExtractedSamples");
      w.root = info.RootKey;
      w.fine = info.FineTune;
      // The loop end is inclusive: in 2000 frames 1999 is accepted, while 2000 drops the loop and
      // the range becomes the whole wave.
      w.looped = info.numLoops > 0 && info.LS >= 0 && info.LE > info.LS && info.LE < w.frames;
      w.loopStart = w.looped ? info.LS : 0;
      w.loopEnd = w.looped ? info.LE : w.frames - 1;
      GigaWaveSpec spec;
      spec.name = name ? name(row, table.Get(row, 1)) : table.Get(row, 1);
      ShortenUniqueName(spec.name, used, 0);
      spec.channels = w.channels;
      spec.rate = rate > 0 ? rate : info.SampleRate;
      spec.root = w.root;
      spec.fineCents = w.fine;
      spec.looped = w.looped;
      spec.loopStart = w.loopStart;
      spec.loopEnd = w.loopEnd;
      w.pool = pool.Add(spec, std::move(data));
      waves[row] = w;
    } catch (const Error& e) {
      // A full disk ends the whole pooling instead of costing one sample.
      if (e.number() == err::kDiskFull) throw;
      const std::string line = "Sample \"" + table.Get(row, 1) + "\" could not be pooled: " + e.description();
      WriteLog(line);
      alerts += line + "\r\n";
    }
  }
  return waves;
}

}  // namespace velunor::togiga
