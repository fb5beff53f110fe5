// Shows the wave player panel with a looped WAV loaded and the play cursor part-way through, and
// photographs the screen (ImageMagick's import). Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/tests/wave_screenshot OUT.png
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <cstdio>
#include <fstream>

#include "directory/preview.h"
#include "foundation/folders.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "ui/wave_player.h"

namespace {
// Handles events for a fixed 800 ms, so that the window is mapped and painted before the screen is
// photographed.
void Settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 800) QApplication::processEvents(QEventLoop::AllEvents, 50);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? argv[1] : "wave_player.png";
  using namespace velunor;
  PreviewSound s;
  s.rate = 22050;
  s.pcm = ByteBuffer(44100 * 2);
  // A sawtooth of 300 frames whose factor grows by 1 every 600 frames, from 10 to 69, then starts
  // over. The peak is 150 * 69 * 3 = 31050, which still fits a signed 16-bit sample.
  for (int i = 0; i < 44100; ++i) PutIntLE(s.pcm, i * 2, ((i % 300) - 150) * (10 + (i / 600) % 60) * 3);
  s.loopStart = 15000;
  s.loopEnd = 36000;
  // The name is appended directly, so the folder string has to end with a separator.
  const std::string wav = GetTempFolder() + "looped.wav";
  const ByteBuffer img = BuildPreviewImage(s);
  std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));

  QFrame view;
  view.setGeometry(40, 40, 900, 280);
  auto* bar = new QFrame(&view);
  bar->setGeometry(0, 0, 900, 26);
  bar->setAutoFillBackground(true);
  auto* label = new QLabel("Sample Player", bar);
  label->move(8, 4);
  auto* play = new QPushButton("Play", &view);
  play->setGeometry(0, 250, 300, 30);
  ui::WavePlayerParts parts{&view, bar, label, play, nullptr, nullptr, nullptr, nullptr};
  // Set before the panel exists, so the picture needs no sound device.
  ui::WavePlayerPanel::SetSinkFactory([](int32_t) { return std::make_unique<platform::RecordingSink>(); });
  BatchPrompter batch;
  ui::WavePlayerPanel panel(parts, batch);
  // Has to come before Preview, which then draws the wave without playing it; the cursor and the
  // Stop caption are therefore set by hand below.
  SaveOption("AutoPlay", "0");
  panel.Preview(wav + "|198|0|0", false);
  panel.canvas()->SetCursor(0.42);
  play->setText("Stop");
  view.show();
  Settle();
  // A negative result means that import could not be started or crashed, so every value but 0
  // counts as failure.
  const int rc = QProcess::execute("import", {"-window", "root", out});
  if (rc != 0) std::fprintf(stderr, "import failed: %d\n", rc);
  return rc == 0 ? 0 : 1;
}
