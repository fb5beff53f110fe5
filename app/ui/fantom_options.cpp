/*
 * Builds the options dialog, fills it from the stored settings and writes the choices back on
 * request. The constructor makes the controls, connects their signals and loads last, so loading
 * runs the same handlers as a click. loaded_ stays false until the load ends, which keeps those
 * handlers from enabling OK. The eight comparison boxes are stored as one bit mask, and savedBits_
 * keeps it while the ignore-all box overrides them.
 */
#include "ui/fantom_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"

namespace velunor::ui {
namespace {

// Serves both as the fallback when no categories are stored and as the text that Load Defaults
// puts back.
constexpr const char* kDefaultCategories = "BTS CLP CYM DRM HAT HIT KIK KIT PRC SNR TOM";

// The boxes that carry a setting of section Settings, with its default.
struct BoxSetting {
  int index;
  const char* name;
  const char* def;
};
// Drives the load and Apply alike. An index must be a box that the constructor makes:
// boxes_[index] on an unknown number would insert a null pointer, and the load would call through
// it.
constexpr BoxSetting kBoxSettings[] = {
    {1, "FantomTurnOnTempoSync", "0"},        {2, "FantomVelAverage", "1"},
    {3, "FantomNoINIT", "0"},                 {5, "FantomEnableRhythmKitCategory", "1"},
    {6, "FantomWarnIfComplexPatch", "1"},     {7, "FantomIgnoreConflictChecks", "0"},
    {8, "FantomCustomArchiveName", "1"},      {9, "FantomShowLocatorStartupOnly", "1"},
};

std::string Get(std::string_view name, std::string_view def) { return GetSetting(SettingsRoot(), "Settings", name, def); }
// Text that is not a whole number falls back to def: " 7 " gives 7, "abc" gives the default. def
// must end in a null character, because its data() is read as a C string.
int GetInt(std::string_view name, std::string_view def) {
  bool ok = false;
  const int v = QString::fromStdString(Get(name, def)).trimmed().toInt(&ok);
  return ok ? v : QString(def.data()).toInt();
}
QString DefaultArchiveFolder() {
  return QString::fromStdString((DataFolderName() / "Archive").string());
}

}  // namespace

FantomOptionsDialog::FantomOptionsDialog(Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
  setObjectName("frmOptionsFantom");
  setWindowTitle("Velunor Options");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* top = new QVBoxLayout(this);

  auto* frame1 = new QGroupBox("When dropping on Card, Archive Folder, or Archive, convert to:", this);
  auto* f1 = new QVBoxLayout(frame1);
  const char* optionCaptions[] = {"Patch", "Rhythm Kit",
                                  "Performance (writes patches, then assembles a Performance that references the Patch"};
  for (int i = 0; i < 3; ++i) {
    options_[size_t(i)] = new QRadioButton(optionCaptions[i], frame1);
    f1->addWidget(options_[size_t(i)]);
    connect(options_[size_t(i)], &QRadioButton::toggled, this, [this] { Changed(); });
  }
  options_[0]->setChecked(true);
  top->addWidget(frame1);

  const std::pair<int, const char*> captions[] = {
      {0, "Use Roland Prefix to ascertain tempo"},
      {1, "Turn on Wave Tempo Sync (in Patches)"},
      {2, "Velocity average to Grid"},
      {3, "Do not show INIT objects"},
      {4, "Do not convert additional parameters"},
      {5, "Enable list of Roland Categories that automatically translate into Rhythm Kits"},
      {6, "Warn if Patches should be translated as Rhythm Kits"},
      {8, "Custom Archive Names"},
      {9, "Show Card Drive Letter Locator only at startup"}};
  for (const auto& [i, caption] : captions) {
    auto* b = new QCheckBox(caption, this);
    boxes_[i] = b;
    top->addWidget(b);
  }
  boxes_[4]->hide();
  categories_ = new QPlainTextEdit(this);
  categories_->setFixedHeight(50);
  top->addWidget(categories_);
  defaults_ = new QPushButton("Load Defaults", this);
  top->addWidget(defaults_, 0, Qt::AlignLeft);

  auto* frame15 = new QGroupBox("On Comparison, Ignore", this);
  auto* f15 = new QGridLayout(frame15);
  const char* params[] = {"Fine Tune (less than 100 cents)", "Pan", "Volume", "Filter", "Amp Envelope",
                          "Filter Envelope", "LFO", "Modulators"};
  for (int n = 0; n < 8; ++n) {
    // Box 70 + n stands for bit n of the mask. With two per row, n = 5 lands in row 2, column 1.
    boxes_[70 + n] = new QCheckBox(params[n], frame15);
    f15->addWidget(boxes_[70 + n], n / 2, n % 2);
  }
  boxes_[7] = new QCheckBox("Ignore All Comparison Checks", frame15);
  f15->addWidget(boxes_[7], 4, 0, 1, 2);
  top->addWidget(frame15);

  auto* row = new QGridLayout;
  row->addWidget(new QLabel("Parameter Tolerance", this), 0, 0);
  tolerance_ = new QComboBox(this);
  // The entry's index is what gets stored, not the percentage: 30% is entry 3.
  for (int i = 0; i <= 10; ++i) tolerance_->addItem(QString::number(i * 10) + "%");
  row->addWidget(tolerance_, 0, 1);
  row->addWidget(new QLabel("Archive Folder", this), 1, 0);
  archive_ = new QLineEdit(this);
  archive_->setReadOnly(true);
  row->addWidget(archive_, 1, 1);
  browse_ = new QPushButton("..", this);
  row->addWidget(browse_, 1, 2);
  top->addLayout(row);

  auto* buttons = new QGridLayout;
  ok_ = new QPushButton("OK", this);
  apply_ = new QPushButton("Apply", this);
  close_ = new QPushButton("Close", this);
  ok_->setEnabled(false);
  buttons->addWidget(ok_, 0, 0);
  buttons->addWidget(apply_, 0, 1);
  buttons->addWidget(close_, 0, 2);
  top->addLayout(buttons);

  for (auto& [i, b] : boxes_) {
    const int index = i;
    connect(b, &QCheckBox::toggled, this, [this, index](bool checked) {
      Changed();
      if (index == 5) categories_->setEnabled(checked);
      if (index == 7) IgnoreAllClicked(checked);
    });
  }
  connect(categories_, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
  connect(tolerance_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    Changed();
    // Entry 10, 100%, checks the ignore-all box; changing to another entry unchecks it, which
    // brings the saved boxes back.
    boxes_[7]->setChecked(index == 10);
  });
  connect(defaults_, &QPushButton::clicked, this, [this] { categories_->setPlainText(kDefaultCategories); });
  connect(browse_, &QPushButton::clicked, this, [this] {
    const std::string chosen = prompter_.ChooseFolder(GetUserFilesFolder(), "Archive Folder");
    if (chosen.empty()) return;
    archive_->setText(QString::fromStdString(chosen));
    // archiveTag_ is what Apply stores and the line edit just shows it, so both change together.
    archiveTag_ = archive_->text();
    Changed();
  });
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    Apply();
    accept();
  });
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });

  // Load.
  savedBits_ = GetInt("FantomCompareBitmap", "0");
  // The boxes must show the stored mask before the ignore-all box is loaded, because checking that
  // one runs IgnoreAllClicked, which takes savedBits_ from the boxes.
  SetParameterBits(savedBits_);
  for (const BoxSetting& s : kBoxSettings) boxes_[s.index]->setChecked(Get(s.name, s.def) == "1");
  // toggled fires on a change alone. If box 5 stays unchecked, the state it was made in, its
  // handler does not run and the categories would remain enabled without this line.
  categories_->setEnabled(boxes_[5]->isChecked());
  categories_->setPlainText(QString::fromStdString(GetSetupSetting("FantomRhythmKitCategories", kDefaultCategories)));
  archiveTag_ = QString::fromStdString(GetSetupSetting("FantomArchiveFolder", DefaultArchiveFolder().toStdString()));
  archive_->setText(archiveTag_);
  // The stored numbers do not follow the button order; Apply writes the same mapping. Another
  // number leaves Patch, which was checked when the buttons were made.
  switch (GetInt("FantomDefaultType", "2")) {
    case 2: options_[0]->setChecked(true); break;
    case 3: options_[1]->setChecked(true); break;
    case 1: options_[2]->setChecked(true); break;
    default: break;
  }
  const int tol = GetInt("RolandTolerance", "0");
  // Entry 0 is current once the items are added, so setting it again would send no signal. Going
  // through -1 makes the handler run for a stored 0 too.
  tolerance_->setCurrentIndex(-1);
  tolerance_->setCurrentIndex(tol >= 0 && tol <= 10 ? tol : 0);
  loaded_ = true;
}

void FantomOptionsDialog::Changed() {
  if (loaded_) ok_->setEnabled(true);
}

// Packs box 70 + n into bit n: 71 and 73 alone give 2 + 8 = 10.
int FantomOptionsDialog::ParameterBits() const {
  int bits = 0;
  for (int n = 0; n < 8; ++n)
    if (boxes_.at(70 + n)->isChecked()) bits |= 1 << n;
  return bits;
}
void FantomOptionsDialog::SetParameterBits(int bits) {
  for (int n = 0; n < 8; ++n) boxes_[70 + n]->setChecked(bits & (1 << n));
}

void FantomOptionsDialog::IgnoreAllClicked(bool checked) {
  if (checked) {
    // The mask is saved before the boxes are overwritten. With 10 saved, they show 0xFF while
    // ignoring and return to 10 afterwards; they are disabled in between, so clicks cannot change
    // them.
    savedBits_ = ParameterBits();
    SetParameterBits(0xFF);
  } else {
    SetParameterBits(savedBits_);
  }
  for (int n = 0; n < 8; ++n) boxes_[70 + n]->setEnabled(!checked);
}

void FantomOptionsDialog::Apply() {
  const std::string& root = SettingsRoot();
  for (const BoxSetting& s : kBoxSettings) SaveSetting(root, "Settings", s.name, boxes_[s.index]->isChecked() ? "1" : "0");
  // With every check ignored the eight boxes are all checked; what they showed before is what is kept.
  const int bits = boxes_[7]->isChecked() ? savedBits_ : ParameterBits();
  SaveSetting(root, "Settings", "FantomCompareBitmap", std::to_string(bits));
  if (options_[0]->isChecked())
    SaveSetting(root, "Settings", "FantomDefaultType", "2");
  else if (options_[1]->isChecked())
    SaveSetting(root, "Settings", "FantomDefaultType", "3");
  else if (options_[2]->isChecked())
    SaveSetting(root, "Settings", "FantomDefaultType", "1");
  SaveSetting(root, "Settings", "RolandTolerance", std::to_string(tolerance_->currentIndex()));
  SaveSetting(root, "Setup", "FantomRhythmKitCategories", categories_->toPlainText().toStdString());
  const QString folder = archiveTag_.isEmpty() ? DefaultArchiveFolder() : archiveTag_;
  SaveSetting(root, "Setup", "FantomArchiveFolder", folder.toStdString());
  std::error_code ec;
  // The empty name stands for the archive folder itself. Missing parents are made too. Errors land
  // in ec instead of being thrown, so a folder that cannot be made does not stop Apply.
  for (const char* sub : {"", "Snd", "Smpl"}) std::filesystem::create_directories(std::filesystem::path(folder.toStdString()) / sub, ec);
}

}  // namespace velunor::ui
