// The wave player panel in the main window: playback on a recording device stopped by Space, the drawn
// wave of a looped sample, and Save.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "app.h"
#include "directory/preview.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "platform/waveout.h"
#include "support/test_support.h"
#include "ui/explorer_globals.h"
#include "ui/main_window.h"
#include "ui/wave_player.h"

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

using namespace velunor;
using velunor::ui::MainWindow;
using velunor::ui::WavePlayerPanel;

std::string Soxi(const fs::path& p) {
  std::string out;
  for (const char* flag : {"-r", "-c", "-s"}) {
    const std::string cmd = std::string("soxi ") + flag + " '" + p.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[256] = {};
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
  }
  return out;
}

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A 2 s, 22 050 Hz mono sine-like ramp with a loop over its middle half.
fs::path LoopedWav(const fs::path& dir) {
  PreviewSound s;
  s.rate = 22050;
  s.pcm = ByteBuffer(44100 * 2);
  for (int i = 0; i < 44100; ++i) PutIntLE(s.pcm, i * 2, ((i % 400) - 200) * (20 + i / 1000) * 3);
  s.loopStart = 11025;
  s.loopEnd = 33075;
  const fs::path p = dir / "looped.wav";
  const ByteBuffer img = BuildPreviewImage(s);
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));
  return p;
}

class WavePlayerTest : public ::testing::Test {
 protected:
  WavePlayerTest() {
    SetCommandLine("");
    ExplorerGlobals() = ExplorerState{};
    GetRunFlags() = RunFlags{};
    options_.soundDevices = [] { return std::vector<std::string>{}; };
    WavePlayerPanel::SetSinkFactory([](int32_t) { return std::make_unique<platform::RecordingSink>(); });
    options_.splashSeconds = 0;
    options_.showSplash = false;
  }
  ~WavePlayerTest() override {
    WavePlayerPanel::SetSinkFactory(nullptr);
    SetCommandLine("");
  }

  // The window's panel with the WAV loaded and drawn, not played.
  static WavePlayerPanel* Shown(MainWindow& w, const fs::path& wav) {
    auto* panel = w.findChild<WavePlayerPanel*>("WavePlayerPanel");
    if (!panel) return nullptr;
    SaveOption("AutoPlay", "0");
    panel->Preview(wav.string() + "|198|0|0", false);
    return panel;
  }

  uitest::AppFirst app_;
  testsupport::ScopedHome home_;
  ScriptedPrompter prompter_;
  ui::LoadOptions options_;
  TempDir dir_;
  fs::path wav_ = LoopedWav(dir_.path());
};

TEST_F(WavePlayerTest, SpaceStopsPlaybackAndCompletionArrivesOnce) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  w.show();
  auto* panel = w.findChild<WavePlayerPanel*>("WavePlayerPanel");
  ASSERT_NE(panel, nullptr);
  QSignalSpy done(panel, &WavePlayerPanel::playbackCompleted);
  auto* play = w.wavePanel()->findChild<QAbstractButton*>("Command1_0");
  ASSERT_TRUE(panel->PlayFile(wav_.string()));
  EXPECT_EQ(play->text(), "Stop");
  QApplication::processEvents();
  EXPECT_TRUE(panel->IsPlaying());
  w.list()->setFocus();
  QApplication::setActiveWindow(&w);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.list(), Qt::Key_Space);
  EXPECT_TRUE(ExplorerGlobals().PlaybackStopRequested);
  for (int i = 0; i < 50 && done.count() == 0; ++i) QTest::qWait(20);
  QTest::qWait(100);
  EXPECT_EQ(done.count(), 1);
  EXPECT_FALSE(panel->IsPlaying());
  EXPECT_EQ(play->text(), "Play");
}

TEST_F(WavePlayerTest, DrawsTheWaveWithItsLoop) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  WavePlayerPanel* panel = Shown(w, wav_);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->canvas()->HasWave());
  EXPECT_EQ(panel->ShownFile(), wav_.string());  // a plain WAV plays as it is
  const QImage img = panel->canvas()->Render(QSize(400, 100));
  const QColor loop(0, 70, 155);
  EXPECT_EQ(img.pixelColor(10, 2), QColor(Qt::black));      // before the loop
  EXPECT_EQ(img.pixelColor(200, 2), loop);                   // inside it
  EXPECT_EQ(img.pixelColor(390, 2), QColor(Qt::black));     // after it
  EXPECT_EQ(img.pixelColor(200, 50), QColor(Qt::white));     // centre line
  // The last column holds the loudest part, magnified to the full height.
  EXPECT_EQ(img.pixelColor(398, 1), QColor(255, 0, 0));
}

TEST_F(WavePlayerTest, SaveAsAiffAndOntoItself) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  WavePlayerPanel* panel = Shown(w, wav_);
  ASSERT_NE(panel, nullptr);
  const std::string before = Bytes(wav_);
  EXPECT_TRUE(panel->SaveAs(wav_.string()));
  EXPECT_EQ(Bytes(wav_), before);

  const fs::path aif = dir_ / "out" / "copy.aif";
  fs::create_directories(aif.parent_path());
  std::ofstream(dir_ / "out" / "copy.wav") << "keep me";  // a file beside the target stays as it is
  ASSERT_TRUE(panel->SaveAs(aif.string()));
  EXPECT_EQ(Soxi(aif), "22050\n1\n44100\n");
  EXPECT_EQ(Bytes(dir_ / "out" / "copy.wav"), "keep me");
  EXPECT_EQ(Bytes(wav_), before);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(aif.parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);  // no temporary left behind
}

// "Launch Editor On Selection": the editor gets the preview, and an altered Akai sample goes back to its
// disk image after the question.
TEST_F(WavePlayerTest, EditorLaunchWritesAnAlteredAkaiSampleBack) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  auto* panel = w.findChild<WavePlayerPanel*>("WavePlayerPanel");
  ASSERT_NE(panel, nullptr);
  // An Akai disk image: a 100-frame sample at block 4.
  ByteBuffer disk(16 * 512);
  PutLE(disk, 4 * 512 + 26, 100);
  for (int i = 0; i < 100; ++i) PutIntLE(disk, 4 * 512 + 192 + 2 * i, i * 50);
  const fs::path img = dir_ / "akai.img";
  std::ofstream(img, std::ios::binary).write(reinterpret_cast<const char*>(disk.data()), static_cast<std::streamsize>(disk.size()));
  SaveOption("SampleEditorPath", wav_.string());  // any existing program path; the runner stands in for it
  std::vector<std::string> seen;
  WavePlayerPanel::SetEditorRunner([&](const std::vector<std::string>& argv) {
    seen = argv;
    PreviewSound s;
    s.pcm = ByteBuffer(2 * 60);
    for (int i = 0; i < 60; ++i) PutIntLE(s.pcm, 2 * i, -i * 30);
    s.rate = 22050;
    const ByteBuffer out = BuildPreviewImage(s);
    std::ofstream(argv.at(1), std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return 0;
  });
  prompter_.ExpectMessage("resave data to source", kYes);
  panel->Preview(img.string() + "|33|4|0", true);
  WavePlayerPanel::SetEditorRunner(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[1], img.string());
  EXPECT_FALSE(panel->IsPlaying());
  PrompterAsker asker(prompter_);
  const PreviewSound back = LoadPreview(asker, ParsePreviewRequest(img.string() + "|33|4|0"));
  ASSERT_EQ(back.pcm.size(), 120u);
  EXPECT_EQ(GetIntLE(back.pcm, 2 * 59), -59 * 30);
}

// View > WavePlayer hides and shows the panel; the File Options player items save their settings and
// Play plays what the panel shows.
TEST_F(WavePlayerTest, MenusDriveThePanel) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  w.show();
  QAction* show = w.findChild<QAction*>("mnuShowWaveView");
  ASSERT_NE(show, nullptr);
  EXPECT_TRUE(show->isChecked());
  show->trigger();
  EXPECT_TRUE(w.wavePanel()->isHidden());
  show->trigger();
  EXPECT_FALSE(w.wavePanel()->isHidden());

  QAction* editor = w.findChild<QAction*>("mnuWavePlayerLaunchEditor");
  ASSERT_NE(editor, nullptr);
  SaveOption("WavePlayerLaunchEditor", "0");
  editor->trigger();
  EXPECT_EQ(GetOption("WavePlayerLaunchEditor", ""), "1");
  editor->trigger();
  EXPECT_EQ(GetOption("WavePlayerLaunchEditor", ""), "0");

  WavePlayerPanel* panel = Shown(w, wav_);
  ASSERT_NE(panel, nullptr);
  QAction* play = w.findChild<QAction*>("mnuPlay");
  ASSERT_NE(play, nullptr);
  play->trigger();
  EXPECT_TRUE(panel->IsPlaying());
  panel->Stop();
}

}  // namespace

namespace {

// Without a sound device every sample click would fail: the box comes once, then the player's line says it,
// and nothing claims to be playing.
TEST_F(WavePlayerTest, NoSoundDeviceIsToldOnce) {
  WavePlayerPanel::SetSinkFactory([](int32_t) -> std::unique_ptr<platform::WaveSink> {
    throw Error(29672, "No sound output device: default", "MakeAlsaSink");
  });
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  auto* panel = w.findChild<WavePlayerPanel*>("WavePlayerPanel");
  ASSERT_NE(panel, nullptr);
  SaveOption("AutoPlay", "1");
  prompter_.ExpectMessage("No sound output device", kOK);
  auto* label = w.wavePanel()->findChild<QLabel*>("lblSamplePlayer");
  for (int click = 0; click < 10; ++click) {
    panel->Preview(wav_.string() + "|198|0|0", false);
    if (label) EXPECT_FALSE(label->text().contains("Playing")) << click;
  }
  auto* play = w.wavePanel()->findChild<QAbstractButton*>("Command1_0");
  ASSERT_NE(play, nullptr);
  play->click();
  EXPECT_EQ(prompter_.asked().size(), 1u);
  EXPECT_FALSE(panel->IsPlaying());
  if (label) EXPECT_TRUE(label->text().contains("not played")) << label->text().toStdString();
}

// Save proposes the sample's name (not the player's line) and leaves the file with the user's usual mode.
TEST_F(WavePlayerTest, SaveProposesTheSampleNameWithUsualPermissions) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  SaveOption("AutoPlay", "1");
  auto* panel = w.findChild<WavePlayerPanel*>("WavePlayerPanel");
  ASSERT_NE(panel, nullptr);
  // The shown file is owner-only, as the private temporary copies of samples read from media are.
  fs::permissions(wav_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  panel->Preview(wav_.string() + "|198|0|0", false);
  const fs::path target = dir_ / "saved.wav";
  prompter_.ExpectFile("Save File As: looped.wav", target.string());
  panel->OnSaveClicked();
  EXPECT_EQ(prompter_.remaining(), 0u);
  ASSERT_TRUE(fs::exists(target));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions() & fs::perms::all), 0666u & ~mask);
}

}  // namespace

namespace {

// A preview from outside the wave view plays whatever Auto Play says and, with SamplePlayerSave 1, offers
// to save the sample once it has played; from the wave view, or with the default setting, nothing is asked.
TEST_F(WavePlayerTest, APreviewOutsideTheWaveViewOffersToSaveIt) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  auto* panel = w.findChild<WavePlayerPanel*>("WavePlayerPanel");
  ASSERT_NE(panel, nullptr);
  SaveOption("AutoPlay", "0");
  const fs::path target = dir_.path() / "saved.wav";
  struct Case {
    const char* setting;
    bool fromWaveView;
    bool asked;
  };
  for (const Case& c : {Case{"0", false, false}, Case{"1", true, false}, Case{"1", false, true}}) {
    SCOPED_TRACE(std::string(c.setting) + (c.fromWaveView ? " wave view" : " key map"));
    SaveOption("SamplePlayerSave", c.setting);
    if (c.asked) prompter_.ExpectMessage("Save Wavesample as .wav file?", kYes).ExpectFile("", target.string());
    QSignalSpy done(panel, &WavePlayerPanel::playbackCompleted);
    panel->Preview(wav_.string() + "|198|0|0", false, c.fromWaveView);
    for (int i = 0; i < 200 && !c.fromWaveView && done.count() == 0; ++i) QTest::qWait(20);
    QApplication::processEvents();
    EXPECT_EQ(done.count(), c.fromWaveView ? 0 : 1);  // Auto Play is off: only the key map's preview plays
    EXPECT_EQ(prompter_.remaining(), 0u);
    EXPECT_EQ(fs::exists(target), c.asked);
  }
  // The saved file is the sample as shown, as soxi reads it.
  EXPECT_EQ(testsupport::Run({"soxi", "-s", target.string()}).out, testsupport::Run({"soxi", "-s", panel->ShownFile()}).out);
  EXPECT_EQ(testsupport::ReadBytes(target), testsupport::ReadBytes(panel->ShownFile()));
  SaveOption("SamplePlayerSave", "0");
}

}  // namespace
