// The wave player panel's behaviour: the audition of a preview request (load, draw, play with a sweeping
// cursor), the Play/Stop button, Save and the options menu. It works on the panel controls the main window
// made; the wave itself is drawn by WaveCanvas, a child that fills the panel below its top bar.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "directory/preview_writeback.h"
#include "directory/sample_commands.h"
#include "directory/waveform.h"
#include "foundation/bytebuffer.h"
#include "platform/waveplayer.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;

namespace velunor {
class Prompter;
}

namespace velunor::ui {

class MainWindow;

// Paints a waveform: loop shading, one vertical extent per column (two halves for stereo), reference
// lines, loop marks and the play cursor.
class WaveCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit WaveCanvas(QWidget* parent = nullptr);
  // The PCM to show (16-bit interleaved); an empty buffer clears the view.
  void SetWave(const ByteBuffer& pcm, int32_t channels, int32_t loopStart, int32_t loopEnd);
  bool HasWave() const { return channels_ > 0; }
  // Cursor position as a fraction of the width; negative hides it.
  void SetCursor(double fraction);
  double Cursor() const { return cursor_; }
  // The picture of the current wave at a size (what paintEvent draws).
  QImage Render(QSize size) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ByteBuffer pcm_;
  int32_t channels_ = 0;
  int32_t loopStart_ = 0;
  int32_t loopEnd_ = 0;
  double cursor_ = -1;
};

struct WavePlayerParts {
  QPointer<QWidget> view;          // pictWaveView
  QPointer<QWidget> topBar;        // the canvas starts below it
  QPointer<QLabel> label;          // lblSamplePlayer
  QPointer<QAbstractButton> play, save, options;
  QPointer<QComboBox> devices;
  QPointer<QCheckBox> autoPlay;
};

class WavePlayerPanel : public QObject {
  Q_OBJECT

 public:
  // Its questions go to prompter, which outlives the panel.
  WavePlayerPanel(WavePlayerParts parts, Prompter& prompter, QObject* parent = nullptr);
  ~WavePlayerPanel() override;

  // Tests and machines without sound replace the device (an empty function restores ALSA).
  static void SetSinkFactory(platform::WavPlayer::SinkFactory factory);
  // Tests replace the start of the outside sample editor (an empty function starts the program).
  static void SetEditorRunner(EditorRunner run);
  // The directory of the selected tree node, for writing an edited Akai sample back (the window sets it).
  std::function<AkaiSampleDirectory(const PreviewRequest&)> akaiDirectory;

  // Auditions a request of the explorer or the key map: a WAV path plays as it is; "path|type|..." is
  // loaded, drawn and (with Auto Play, or always when it came from outside the main window's wave view) played.
  // A preview from outside the wave view offers, with SamplePlayerSave 1, to save it as a .wav file once it
  // has played. Errors are shown as the non-fatal error box.
  void Preview(const std::string& request, bool launchEditor, bool fromWaveView = true);
  // Plays the WAV file from its start; false when the player could not start (the reason was shown).
  bool PlayFile(const std::string& path);
  void Stop();
  bool IsPlaying() const;
  // Saves the shown sample under target, in the format its extension names. Saving onto the shown file
  // does nothing; any other target is converted from a temporary copy and only the target is replaced.
  bool SaveAs(const std::string& target);

  std::string ShownFile() const { return shown_; }
  WaveCanvas* canvas() const { return canvas_; }
  QMenu* optionsMenu() const { return options_; }

 signals:
  void playbackCompleted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LaunchEditor(const PreviewRequest& request, const std::string& file);

 public:
  // What Play/Stop (and File Options > Play) and Save (File Options > Save) do.
  void OnPlayClicked();
  void OnSaveClicked();

 private:
  void OnComplete();
  void OfferSave();
  void Sweep();
  void Layout();
  void SetLabel(const std::string& text);

  WavePlayerParts parts_;
  Prompter& prompter_;
  WaveCanvas* canvas_ = nullptr;
  QMenu* options_ = nullptr;
  std::unique_ptr<platform::WavPlayer> player_;
  QTimer sweep_;
  std::string shown_;
  std::string name_;
  bool noSoundTold_ = false;  // the missing sound output was told in a box this session
  bool offerSave_ = false;  // the preview came from outside the wave view and SamplePlayerSave is 1
};

// Builds the panel on the main window's wave player controls and makes it the sample player of the
// explorer input and the key map view.
WavePlayerPanel* InstallWavePlayer(MainWindow& window);

}  // namespace velunor::ui
