/*
 * Previews samples in the main window: it draws the wave, plays it, and saves it or hands it to an
 * editor. Preview loads the requested sample, makes sure there is a file to play, and goes on to
 * LaunchEditor or PlayFile; shown_ and the view's Tag property remember that file for Play and
 * Save. During playback a timer moves the cursor and watches the shared PlaybackStopRequested
 * flag, and the end comes back to OnComplete through the event queue. Options are kept in the
 * settings, so the menus and the drawing read them afresh. InstallWavePlayer finds the window's
 * controls by name, so they must exist first.
 */
#include "ui/wave_player.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTreeWidget>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "directory/cdirectory.h"
#include "directory/preview.h"
#include "formats/akai/akai_layout.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folderpaths.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "samples/single.h"
#include "ui/explorer_globals.h"
#include "ui/explorer_input.h"
#include "ui/explorer_tree.h"
#include "ui/keymap_view.h"
#include "ui/main_window.h"

namespace fs = std::filesystem;

namespace velunor::ui {

namespace {

// One runner is shared by the whole process. It is built at first use, so SetEditorRunner can
// store one before a panel exists.
EditorRunner& EditorRunnerRef() {
  static EditorRunner run;
  return run;
}

platform::WavPlayer::SinkFactory& SinkFactoryRef() {
  static platform::WavPlayer::SinkFactory factory;
  return factory;
}

// Red sits in the lowest byte, the reverse of the usual RGB order: the fallback 10176000 is
// 0x9B4600, so red 0, green 70, blue 155.
QColor SettingColour(const char* name, int64_t fallback) {
  const int64_t v = GetOptionInt(name, fallback);  // stored as 0x00BBGGRR
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

// The setting name doubles as the action's object name, by which the options menu finds the action
// again before it opens. The fallback applies while the setting has not been stored.
struct OptionItem {
  const char* text;
  const char* setting;
  const char* fallback;
};
// Each setting listed in kItems below needs a row here, because the menu code takes its fallback
// from the row it finds.
constexpr OptionItem kOptions[] = {
    {"AutoPlay", "AutoPlay", "1"},
    {"Magnify Wave To Max Level", "Magnify", "1"},
    {"Show Sample Info After Selection", "ShowSampleInfo", "0"},
    {"Save Prompt After Playback", "SamplePlayerSave", "0"},
    {"Save Prompt After Altered Sample", "WavePlayerResavePrompt", "1"},
    {"Launch Editor On Selection", "WavePlayerLaunchEditor", "0"},
};

std::string Lower(std::string s) {
  // The parameter is unsigned because tolower is undefined for negative values, which a plain char
  // can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

// ---- WaveCanvas -------------------------------------------------------------------------------------------

WaveCanvas::WaveCanvas(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void WaveCanvas::SetWave(const ByteBuffer& pcm, int32_t channels, int32_t loopStart, int32_t loopEnd) {
  pcm_ = pcm;
  // An empty buffer counts as zero channels, whatever the caller passed.
  channels_ = pcm.empty() ? 0 : channels;
  loopStart_ = loopStart;
  loopEnd_ = loopEnd;
  update();
}

// The fraction runs from 0 at the start of the wave to 1 at its end; a negative value hides the
// cursor.
void WaveCanvas::SetCursor(double fraction) {
  cursor_ = fraction;
  update();
}

// Paints from back to front: background, loop area, wave, guide lines, loop edges, cursor. Colours
// and the Magnify option are read on each call, so after a settings change a plain update() is
// enough. An empty size is raised to 1 by 1 so that the painter has a valid image.
QImage WaveCanvas::Render(QSize size) const {
  QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  img.fill(SettingColour("BackgroundWaveColor", 0));
  QPainter p(&img);
  const int w = img.width(), h = img.height();
  const WaveformData data = ComputeWaveform(pcm_, channels_, loopStart_, loopEnd_, w, GetOption("Magnify", "1") == "1");
  const int loopL = static_cast<int>(data.loopFrom * w), loopR = static_cast<int>(data.loopTo * w);
  if (data.hasLoop) {
    // A loop shorter than one pixel column still gets one, so it stays visible.
    p.fillRect(QRect(loopL, 0, std::max(1, loopR - loopL), h), SettingColour("LoopWaveColor", 10176000));
  }
  const QColor colours[2] = {SettingColour("LeftMonoWaveColor", 255), SettingColour("RightWaveColor", 16776960)};
  const int bands = std::max(1, data.channels);
  // Each channel has a band of its own, and half is the distance from its middle to its edge. In a
  // stereo image 200 pixels high half is 50 and the middles lie at 50 and 150; a high of 16384 in
  // the first channel is drawn up to 50 - 25 = 25.
  const double half = h / (2.0 * bands);
  for (int ch = 0; ch < data.channels; ++ch) {
    const double mid = half * (2 * ch + 1);
    p.setPen(colours[ch]);
    for (int x = 0; x < w; ++x) {
      const WaveExtent& e = data.columns[static_cast<size_t>(ch)][static_cast<size_t>(x)];
      const int top = static_cast<int>(mid - e.high / 32768.0 * half);
      const int bottom = static_cast<int>(mid - e.low / 32768.0 * half);
      p.drawLine(x, top, x, std::max(top, bottom));
    }
  }
  // In mono the middle line is the zero line. In stereo it divides the two bands, and the lines at
  // a quarter and three quarters are the zero lines.
  p.setPen(Qt::white);
  p.drawLine(0, h / 2, w, h / 2);
  if (data.channels == 2) {
    p.drawLine(0, h / 4, w, h / 4);
    p.drawLine(0, 3 * h / 4, w, 3 * h / 4);
  }
  if (data.hasLoop) {
    p.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
    p.drawLine(loopL, 0, loopL, h);
    // A loop that ends with the wave gives loopR equal to the width, one column outside the image,
    // so its edge is drawn in the last column.
    p.drawLine(std::min(loopR, w - 1), 0, std::min(loopR, w - 1), h);
  }
  if (cursor_ >= 0) {
    const int x = std::min(w - 1, static_cast<int>(cursor_ * w));
    // XOR with white inverts what lies below, so the cursor shows on any wave or background
    // colour.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(x, 0, x, h);
  }
  return img;
}

void WaveCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Render(size()));
}

// ---- WavePlayerPanel --------------------------------------------------------------------------------------

void WavePlayerPanel::SetSinkFactory(platform::WavPlayer::SinkFactory factory) { SinkFactoryRef() = std::move(factory); }
void WavePlayerPanel::SetEditorRunner(EditorRunner run) { EditorRunnerRef() = std::move(run); }

// Parts may be null, and each use tests for that, so the panel also works with only some controls.
// The canvas is lowered beneath the view's other children so that it does not cover them.
WavePlayerPanel::WavePlayerPanel(WavePlayerParts parts, Prompter& prompter, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), prompter_(prompter) {
  if (parts_.view) {
    canvas_ = new WaveCanvas(parts_.view);
    canvas_->setObjectName("WaveCanvas");
    canvas_->lower();
    canvas_->show();
    parts_.view->installEventFilter(this);
    Layout();
  }
  if (parts_.play) connect(parts_.play, &QAbstractButton::clicked, this, [this] { OnPlayClicked(); });
  if (parts_.save) connect(parts_.save, &QAbstractButton::clicked, this, [this] { OnSaveClicked(); });
  options_ = new QMenu(parts_.view);
  options_->setObjectName("mnuWavePlayerOptions");
  for (const OptionItem& o : kOptions) {
    QAction* a = options_->addAction(o.text);
    a->setCheckable(true);
    a->setObjectName(o.setting);
    connect(a, &QAction::toggled, this, [this, o](bool on) {
      // AutoPlay is switched through the check box when there is one, which keeps the two in step;
      // without it the setting is saved directly.
      if (std::string_view(o.setting) == "AutoPlay" && parts_.autoPlay) parts_.autoPlay->setChecked(on);
      else SaveOption(o.setting, on ? "1" : "0");
      // This comes after the save, because Render reads Magnify from the settings.
      if (std::string_view(o.setting) == "Magnify" && canvas_) canvas_->update();
    });
  }
  connect(options_, &QMenu::aboutToShow, this, [this] {
    for (const OptionItem& o : kOptions) {
      QAction* a = options_->findChild<QAction*>(o.setting);
      // Without the blocker, setChecked would emit toggled and write the value just read back to
      // the settings. The refresh is needed because the window's own menu changes the same
      // settings.
      const QSignalBlocker block(a);
      a->setChecked(GetOption(o.setting, o.fallback) == "1");
    }
  });
  if (parts_.options)
    connect(parts_.options, &QAbstractButton::clicked, this,
            [this] { options_->popup(parts_.options->mapToGlobal(QPoint(0, parts_.options->height()))); });
  // PlayFile starts this timer and OnComplete stops it.
  sweep_.setInterval(30);
  connect(&sweep_, &QTimer::timeout, this, [this] { Sweep(); });
}

WavePlayerPanel::~WavePlayerPanel() {
  if (player_) {
    // The callback is removed before the file is closed, so that closing cannot post a completion
    // to a panel that is being destroyed.
    player_->onComplete = nullptr;
    player_->CloseFile();
  }
}

void WavePlayerPanel::Layout() {
  if (!parts_.view || !canvas_) return;
  // The wave starts below the title bar and the player's controls, so that none is drawn over it.
  int top = parts_.topBar ? parts_.topBar->geometry().bottom() + 1 : 0;
  // Only direct children of the view count, since a geometry is relative to the widget's own
  // parent.
  for (QWidget* c : std::initializer_list<QWidget*>{parts_.play, parts_.save, parts_.options, parts_.devices, parts_.autoPlay})
    if (c && c->parentWidget() == parts_.view) top = std::max(top, c->geometry().bottom() + 4);
  canvas_->setGeometry(0, top, parts_.view->width(), std::max(1, parts_.view->height() - top));
}

// The resize is only observed, and the view still handles it itself.
bool WavePlayerPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parts_.view && event->type() == QEvent::Resize) Layout();
  return QObject::eventFilter(watched, event);
}

void WavePlayerPanel::SetLabel(const std::string& text) {
  if (parts_.label) {
    parts_.label->setText(QString::fromStdString(text));
    parts_.label->adjustSize();
  }
}

// A plain WAV goes straight to PlayFile. Other requests are loaded first, and then exactly one
// path follows: the editor, playback, or just showing the name. Errors thrown on the way end in
// the label, the log and a message, not at the caller.
void WavePlayerPanel::Preview(const std::string& request, bool launchEditor, bool fromWaveView) {
  const PreviewRequest rq = ParsePreviewRequest(request);
  offerSave_ = false;
  ExplorerGlobals().PlaybackStopRequested = false;
  if (rq.plainWav) {
    PlayFile(rq.path);
    return;
  }
  Stop();
  SetLabel("Loading sample...");
  PrompterAsker asker(prompter_);
  try {
    PreviewSound sound = LoadPreview(asker, rq);
    std::string file = sound.file;
    // A sound without a file of its own is written to a temporary one. The last four characters of
    // that name are taken as its extension and replaced, so "x.tmp" becomes "x.wav"; if the rename
    // fails, the old name stays in use.
    if (file.empty()) {
      file = GetTempFile();
      const std::string wav = file.substr(0, file.size() - 4) + ".wav";
      std::error_code ec;
      fs::rename(file, wav, ec);
      if (!ec) file = wav;
      if (!SaveFile(asker, file, BuildPreviewImage(sound), 0, true)) return;
    }
    name_ = sound.name;
    shown_ = file;
    // OnPlayClicked hands this Tag back to Preview as the request, so Play repeats the sample
    // shown last.
    if (parts_.view) parts_.view->setProperty("Tag", QString::fromStdString(file));
    SetLabel("Drawing " + name_ + "...");
    if (canvas_) canvas_->SetWave(sound.pcm, sound.channels, sound.loopStart, sound.loopEnd);
    if (parts_.play) parts_.play->setEnabled(true);
    // Outside the wave view the sample plays whatever AutoPlay says, and only there can the save
    // prompt follow. A preview from the wave view obeys AutoPlay and leaves offerSave_ false,
    // which turns the OfferSave calls below into no-ops.
    const bool autoPlay = GetOption("AutoPlay", "1") == "1" || !fromWaveView;
    offerSave_ = !fromWaveView && GetOption("SamplePlayerSave", "0") == "1";
    if (launchEditor) {
      LaunchEditor(rq, file);
      SetLabel(name_);
      OfferSave();
    } else if (autoPlay) {
      // The label says "Playing" only while something plays; PlayFile says why when nothing does.
      if (PlayFile(file))
        SetLabel(std::string(sound.loopEnd > 0 ? "Playing looped sample..." : "Playing " + name_ + "..."));
      else
        OfferSave();  // else once it has played
    } else {
      SetLabel(name_);
      OfferSave();
    }
  } catch (const Error& e) {
    SetLabel("Sample Player");
    WriteLog(std::string("Preview failed: ") + e.what());
    asker.Message(std::string("The sample cannot be previewed: ") + e.what(), kExclamation);
  }
}

void WavePlayerPanel::LaunchEditor(const PreviewRequest& rq, const std::string& file) {
  // The editor works on its own copy; a changed copy comes back over the preview file.
  EditorItem item;
  item.path = file;
  item.text = name_;
  PrompterAsker asker(prompter_);
  // A result of 0 from the editor run ends the matter here, with nothing written back.
  if (RunSampleEditor(asker, {item}, EditorRunnerRef()) == 0) return;
  if (rq.type < 33 || rq.type > 35) return;
  // Switching the prompt off does not switch off the write-back: the question is skipped and the
  // sample is written at once. With the prompt on, any answer but Yes keeps the source as it is.
  if (GetOption("WavePlayerResavePrompt", "1") == "1" &&
      asker.Message("Edited sample has been altered - resave data to source?", kQuestion | kYesNo) != kYes)
    return;
  try {
    // Without an akaiDirectory callback, an empty directory position is passed along.
    WriteBackAkaiSample(asker, rq, file, akaiDirectory ? akaiDirectory(rq) : AkaiSampleDirectory{});
    WriteLog("Edited sample written back to " + rq.path);
  } catch (const Error& e) {
    WriteLog(std::string("Write-back failed: ") + e.what());
    asker.Message(e.what(), kExclamation);
  }
}

// Returns true only once playback has started. The button, the Tag and the timer change after that
// point, so a failed start leaves no "Stop" button behind.
bool WavePlayerPanel::PlayFile(const std::string& path) {
  Stop();
  if (path.empty()) return false;
  try {
    player_ = std::make_unique<platform::WavPlayer>(SinkFactoryRef());
    // A device list without a selection reports -1, which becomes device 0.
    player_->SetDeviceNum(parts_.devices ? std::max(0, parts_.devices->currentIndex()) : 0);
    // The player's steps are queued to the panel's event loop, so they run on the panel's thread
    // and are dropped once the panel is destroyed.
    player_->Attach([this](std::function<void()> step) {
      QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
    });
    // The completion is queued too, so OnComplete does not run in the middle of a call into the
    // player.
    player_->onComplete = [this] { QMetaObject::invokeMethod(this, [this] { OnComplete(); }, Qt::QueuedConnection); };
    // A file that does not open ends quietly with the name in the label; only a thrown Error leads
    // to the sound output message.
    if (!player_->OpenFile(path)) {
      player_.reset();
      SetLabel(name_.empty() ? "Sample Player" : name_);
      return false;
    }
    player_->Play();
  } catch (const Error& e) {
    WriteLog(std::string("WavePlayer: ") + e.what());
    player_.reset();
    // Told once per session in a box; after that the player's own line says it.
    const std::string reason = std::string("The sample cannot be played: ") + e.what();
    SetLabel((name_.empty() ? std::string() : name_ + " - ") + "not played: no sound output");
    if (!noSoundTold_) {
      noSoundTold_ = true;
      PrompterAsker(prompter_).Message(reason + "\r\n\r\nThis is said once; the player's line shows it from now on.",
                                       kExclamation, "WavePlayer Not Initialized");
    }
    return false;
  }
  shown_ = path;
  if (parts_.view) parts_.view->setProperty("Tag", QString::fromStdString(path));
  // The caption is also the state that OnPlayClicked tests, so translating or rewording it changes
  // what the button does.
  if (parts_.play) parts_.play->setText("Stop");
  if (canvas_) canvas_->SetCursor(0);
  sweep_.start();
  return true;
}

bool WavePlayerPanel::IsPlaying() const { return player_ && player_->Playing(); }

// Only the player is stopped here. The button, the cursor and the timer are reset in OnComplete.
void WavePlayerPanel::Stop() {
  if (player_ && player_->Playing()) player_->StopPlay();
}

void WavePlayerPanel::Sweep() {
  if (!player_) return;
  // Other code can end playback by setting this flag alone; it is noticed at the next tick, within
  // about 30 ms.
  if (ExplorerGlobals().PlaybackStopRequested && player_->Playing()) {
    WriteLog("Stopping Sound...");
    player_->StopPlay();
    return;
  }
  // The length test prevents a division by zero. Position 22050 of 88200 puts the cursor at 0.25.
  if (canvas_ && player_->Length() > 0)
    canvas_->SetCursor(static_cast<double>(player_->Position()) / static_cast<double>(player_->Length()));
}

void WavePlayerPanel::OnComplete() {
  // The timer stops before the cursor is hidden, otherwise a later tick could draw it again.
  sweep_.stop();
  if (canvas_) canvas_->SetCursor(-1);
  if (parts_.play) parts_.play->setText("Play");
  if (!name_.empty()) SetLabel(name_);
  ExplorerGlobals().PlaybackStopRequested = false;
  // Listeners hear of the end before OfferSave asks its question, so they do not wait for the
  // user's answer.
  emit playbackCompleted();
  OfferSave();
}

void WavePlayerPanel::OfferSave() {
  if (!offerSave_) return;
  // Cleared before asking, so one preview leads to at most one question.
  offerSave_ = false;
  if (PrompterAsker(prompter_).Message("Save Wavesample as .wav file?", kQuestion | kYesNo) != kYes) return;
  FileDialogRequest request;
  request.fileName = (DataFolder() / "*.wav").string();
  request.filter = ".WAV Files (*.wav)|*.wav";
  request.open = false;
  const std::string target = prompter_.ChooseFile(request);
  if (!target.empty()) SaveAs(target);  // a failure says why
}

void WavePlayerPanel::OnPlayClicked() {
  if (parts_.play && parts_.play->text() != "Play") {
    ExplorerGlobals().PlaybackStopRequested = true;
    Stop();
    return;
  }
  // A flag left over from an earlier stop would make the first Sweep end the new playback.
  ExplorerGlobals().PlaybackStopRequested = false;
  const std::string tag = parts_.view ? parts_.view->property("Tag").toString().toStdString() : shown_;
  Preview(tag.empty() ? shown_ : tag, GetOption("WavePlayerLaunchEditor", "0") == "1");
}

void WavePlayerPanel::OnSaveClicked() {
  if (shown_.empty()) return;
  // The sample's own name, not the player's line (which may say "Playing ...").
  std::string base = MakeLegalName(name_);
  if (const std::string ext = Lower(fs::path(base).extension().string()); ext == ".wav" || ext == ".aif")
    base = fs::path(base).stem().string();
  // A name such as "Kick.WAV" has become "Kick" by now, so the proposal is "Kick.wav" and not
  // "Kick.WAV.wav". If nothing is left of the name, the file's own name stands in, then "Sample
  // 1".
  if (base.empty()) base = fs::path(shown_).stem().string();
  if (base.empty()) base = "Sample 1";
  FileDialogRequest request;
  request.title = "Save File As";
  request.fileName = base + ".wav";
  request.folder = GetOption("LastBrowseFolderPath", GetUserFilesFolder());
  request.filter = ".WAV Files|*.wav|AIFF Files|*.aif|Pulsar Samples|*.s|Korg Triton|*.ksf|Akai MPC|*.snd";
  request.open = false;
  const std::string chosen = prompter_.ChooseFile(request);
  if (chosen.empty()) return;
  SaveAs(chosen);
}

// The target's extension chooses the format: .wav is a plain copy, anything else is converted.
// Returns true when the sample is at the target, also when it was there already, and false after
// telling the user about a failure.
bool WavePlayerPanel::SaveAs(const std::string& target) {
  if (shown_.empty() || target.empty()) return false;
  std::error_code ec;
  // The ec overload keeps equivalent from throwing when the target does not exist yet, which is
  // the normal case for a new file.
  if (fs::equivalent(shown_, target, ec) || target == shown_) return true;  // already there
  const fs::path dest(target);
  const fs::path folder = dest.parent_path().empty() ? fs::path(".") : dest.parent_path();
  // The new file is first written beside the target, "Kick.aif" as ".Kick.aif.velunor-tmp". Being
  // in the same folder, it can replace the target in a single rename, and a failure before that
  // leaves an existing file untouched.
  const fs::path staged = folder / ("." + dest.filename().string() + ".velunor-tmp");
  try {
    if (Lower(dest.extension().string()) == ".wav") {
      fs::copy_file(shown_, staged, fs::copy_options::overwrite_existing);
    } else {
      // Convert a copy named like the target inside a private folder, so that the written file and the
      // sample name inside it carry the chosen name and nothing beside the target is touched.
      const fs::path work = fs::path(GetTempFolder()) / ("save-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
      // The folder is named after this object's address, so leftovers of an earlier save may be in
      // it and are cleared first.
      fs::remove_all(work, ec);
      fs::create_directories(work);
      const fs::path copy = work / (dest.stem().string() + ".wav");
      fs::copy_file(shown_, copy, fs::copy_options::overwrite_existing);
      PrompterAsker asker(prompter_);
      const std::string written = ConvertSingleFile(asker, copy.string(), GetFileType(target), work.string(), 0x2000);
      fs::copy_file(written, staged, fs::copy_options::overwrite_existing);
      fs::remove_all(work, ec);
    }
    // The copy of a private temporary file carries its owner-only mode; the saved sample gets the user's usual
    // permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The umask can only be read by setting it, hence the two calls above. A mask of 022 gives
    // 0666 & ~022 = 0644. This precedes the rename, so the target appears with its final
    // permissions.
    fs::permissions(staged, static_cast<fs::perms>(0666 & ~mask), fs::perm_options::replace);
    fs::rename(staged, dest);
    return true;
  } catch (const Error& e) {
    // Removing with ec does not throw, so the user still sees the original error.
    fs::remove(staged, ec);
    PrompterAsker(prompter_).Message(std::string("The sample was not saved: ") + e.what(), kExclamation);
  } catch (const fs::filesystem_error& e) {
    fs::remove(staged, ec);
    PrompterAsker(prompter_).Message(std::string("The sample was not saved: ") + e.what(), kExclamation);
  }
  return false;
}

namespace {

// View > WavePlayer, and the wave player items of the File Options menu.
void InstallWavePlayerMenus(MainWindow& window, WavePlayerPanel& panel) {
  if (QMenu* view = window.findChild<QMenu*>("mnuView")) {
    QAction* show = view->addAction("&WavePlayer");
    show->setObjectName("mnuShowWaveView");
    show->setCheckable(true);
    // Checked before the connection is made, so that building the menu does not run the handler.
    show->setChecked(true);
    QObject::connect(show, &QAction::toggled, &window, [&window](bool on) {
      window.wavePanel()->setVisible(on);
      window.ArrangeWindow();
    });
  }
  static const std::pair<const char*, const char*> kItems[] = {
      {"mnuWavePlayerAutoPlay", "AutoPlay"},
      {"mnuWavePlayerMagnify", "Magnify"},
      {"mnuWavePlayerShowSampleInfo", "ShowSampleInfo"},
      {"mnuWavePlayerSavePrompt", "SamplePlayerSave"},
      {"mnuWavePlayerSavePromptAltered", "WavePlayerResavePrompt"},
      {"mnuWavePlayerLaunchEditor", "WavePlayerLaunchEditor"}};
  const QPointer<WavePlayerPanel> guard(&panel);
  // Menu actions are recognised by object name alone; one that is absent is simply not wired.
  for (QAction* a : window.findChildren<QAction*>()) {
    const QString name = a->objectName();
    if (name == "mnuWP_Save") {
      QObject::connect(a, &QAction::triggered, &panel, [guard] { if (guard) guard->OnSaveClicked(); });
    } else if (name == "mnuPlay") {
      QObject::connect(a, &QAction::triggered, &panel, [guard] { if (guard) guard->OnPlayClicked(); });
    }
    for (const auto& row : kItems) {
      if (name != row.first) continue;
      const auto setting = row.second;  // a plain copy: lambdas below capture it
      a->setCheckable(true);
      // The row found lies in static storage, so the lambdas below can hold on to the pointer.
      const OptionItem* o = std::find_if(std::begin(kOptions), std::end(kOptions),
                                         [s = setting](const OptionItem& x) { return std::string_view(x.setting) == s; });
      a->setChecked(GetOption(setting, o->fallback) == "1");
      QMenu* menu = qobject_cast<QMenu*>(a->parent());
      if (menu)
        QObject::connect(menu, &QMenu::aboutToShow, a, [a, setting, o] {
          const QSignalBlocker block(a);
          a->setChecked(GetOption(setting, o->fallback) == "1");
        });
      // AutoPlay goes through the panel's check box, whose click saves it; the others save at once.
      QCheckBox* autoPlay = window.autoPlay();
      // triggered fires on a user's choice but not on setChecked, so the refresh above does not
      // save anything.
      QObject::connect(a, &QAction::triggered, &panel, [setting, autoPlay, guard](bool on) {
        if (std::string_view(setting) == "AutoPlay" && autoPlay) autoPlay->setChecked(on);
        else SaveOption(setting, on ? "1" : "0");
        if (std::string_view(setting) == "Magnify" && guard && guard->canvas()) guard->canvas()->update();
      });
    }
  }
}

}  // namespace

// Controls that are not found stay null, which the panel accepts, but the wave panel itself must
// exist. The window becomes the panel's parent and deletes it.
WavePlayerPanel* InstallWavePlayer(MainWindow& window) {
  QWidget* view = window.wavePanel();
  WavePlayerParts parts;
  parts.view = view;
  parts.topBar = view->findChild<QWidget*>("Frame2");
  parts.label = view->findChild<QLabel*>("lblSamplePlayer");
  parts.play = view->findChild<QAbstractButton*>("Command1_0");
  parts.save = view->findChild<QAbstractButton*>("Command1_1");
  parts.options = view->findChild<QAbstractButton*>("Command1_2");
  parts.devices = window.deviceList();
  parts.autoPlay = window.autoPlay();
  auto* panel = new WavePlayerPanel(parts, window.prompter(), &window);
  panel->setObjectName("WavePlayerPanel");
  const QPointer<WavePlayerPanel> guard(panel);
  auto preview = [guard](const std::string& request, bool launchEditor) {
    if (guard) guard->Preview(request, launchEditor);
  };
  // The panel lives as long as the window whose hooks hold it (a preview after it went does nothing).
  window.inputHooks().previewSample = preview;
  // The key map previews outside the wave view.
  if (auto* keyMap = qobject_cast<KeyMapView*>(window.keyMapView()))
    keyMap->SetPreview([guard](const std::string& request, bool launchEditor) {
      if (guard) guard->Preview(request, launchEditor, false);
    });
  MainWindow* w = &window;
  // The position is read when an edited sample is written back, from the tree item selected at
  // that moment. Without a selection the directory stays empty.
  panel->akaiDirectory = [w](const PreviewRequest& rq) {
    AkaiSampleDirectory dir;
    if (QTreeWidgetItem* node = w->tree() ? w->tree()->currentItem() : nullptr)
      if (DirectoryPtr d = ExplorerTree::Of(*w).GetItem(node)) {
        // Widened to 64 bits before the addition, so the sum cannot overflow a 32-bit integer.
        dir.block = int64_t{d->ParentLoc} + d->FileLoc;
        PrompterAsker asker(w->prompter());
        dir.partitionBlocks = akai::GetAkaiPartitionSize(asker, rq.path);
      }
    return dir;
  };
  InstallWavePlayerMenus(window, *panel);
  return panel;
}

}  // namespace velunor::ui
