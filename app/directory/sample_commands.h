// The commands of the explorer that work on single samples, on Giga files and on MachFive sound banks,
// without the window: the sample operations on the wave player's file, the outside sample editor, the
// Giga editor and the MachFive sound-bank combiner. Questions and messages go to the asker each is handed.
//
// The user's files are changed only where a command's purpose is to change them: the sample operations
// rewrite the chosen WAV file in place (another file is processed as a copy and written back); the sample
// editor works on a copy, and the copy goes back over the user's file only when the editor changed it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/program.h"

namespace velunor {

class Asker;

// Runs normalize, emphasis, de-emphasis or invert (dspop codes) on the wave player's sample file. A .wav
// file is processed in place; any other file (the player's temporary .tmp WAV) is processed as a .wav copy
// in the private temporary folder and written back over itself. False when nothing was processed.
bool RunSampleOperation(Asker& asker, const std::string& samplePath, int32_t operation);

// The rate the outside editor is offered: 44100 and 22050 as they are, any other rate / 22050 rounded to a
// whole number (halves to even), times 22050, held between 22050 and 44100.
int32_t EditorSampleRate(int32_t rate);

// The sample rate field of a WAV ("fmt " rate and byte rate) or AIFF ("COMM" 80-bit rate) file image.
struct RateField {
  int64_t pos = -1;  // the rate's position in the file
  bool aiff = false;
  std::vector<uint8_t> bytes;  // the field as it is stored: 8 bytes (rate, byte rate) or 10 (extended)
};
// The field of a file image (pos -1 when it has none) and the rate stored there (80-bit values outside the
// 32-bit range throw velunor::Error).
RateField FindRateField(const ByteBuffer& image);
int32_t StoredRate(const ByteBuffer& image, const RateField& field);
// Reads the field of the file at path; pos -1 when the file has none.
RateField ReadRateField(Asker& asker, const std::string& path);
// Writes rate into the file's field (the byte rate follows it in a WAV file).
void WriteRate(Asker& asker, const std::string& path, int32_t rate);
// Puts stored bytes back into the file's field as found now.
void RestoreRateField(Asker& asker, const std::string& path, const RateField& field);

// One list item handed to the sample editor.
struct EditorItem {
  std::string path;      // the file to edit: a PC sample's real path, or the wave player's file
  std::string text;      // the item's text
  bool sampleTank = false;  // a sample inside a SampleTank bank: its number is the text's last three digits
  std::string bank;         // with sampleTank: the instrument's path without extension (.sti and .stw beside)
};

// Starts the outside editor; the program's exit status, or -1 when it could not be started. Tests
// replace it.
using EditorRunner = std::function<int(const std::vector<std::string>& argv)>;

// The sample editor command: checks SampleEditorPath, then for each item copies the file into the private
// temporary folder (rate patched for the editor when it is neither 44100 nor 22050), runs the editor on the
// copy and waits, and, when the editor changed the copy, puts the stored rate back and writes the copy over
// the item's file; an edited SampleTank sample may then go into its bank ("Write into existing file?",
// WriteSampleTankSample). Returns the number of files written back. The writes' questions go to the asker.
int32_t RunSampleEditor(Asker& asker, const std::vector<EditorItem>& items, const EditorRunner& run = {});

// Writes the sample data of the WAV file edited into the SampleTank wave file (bank + ".stw") at the place of
// sample index (0-based), found in bank + ".sti". Only data of the same byte length as the sample's place
// is written; otherwise the bank is left as it is and the user is told. True when written.
bool WriteSampleTankSample(Asker& asker, const std::string& bank, int64_t index, const std::string& edited);

// The Giga editor: "gsedit.exe" in the Giga host's folder, started once per target and waited for.
// A program that cannot be started is reported.
void RunGigaEditor(Asker& asker, const std::vector<std::string>& targets, const EditorRunner& run = {});

// The mode of a Giga group extraction: 769 (0x301), plus 512 with "/STEREOTOMONO", minus 256 with
// "/ALLOWKEYSWITCH".
int32_t GigaGroupMode(const ExtractionSwitches& switches);

// Giga extraction into separate files: "&Groups" (similar instruments, mode from the command line's
// extraction switches) and "&Instruments" (one file per instrument) move the node's .gig X into a folder X
// and extract there; "Ex&tract Giga Instrument" writes the instrument node (its last path part names it,
// the .gig is its parent) into "<name>.gig" beside the file (another folder is asked while that lies on a
// CD-ROM). Ends with a message.
enum class GigaExtraction { kGroups, kInstruments, kInstrument };
void RunGigaExtraction(Asker& asker, GigaExtraction kind, const std::string& nodePath);

// One pass of the sound-bank combiner over root: every entry named "*.M5b" (letter case aside) is a bank;
// without one nothing is changed. Otherwise the folders Backup, Performances, Presets and Samples are made
// in root, and every .m5p, .m5m, .wav and .aif file below a bank moves to the folder of the same name as
// the one that holds it, two levels up (a bank's "Samples" file goes to root's "Samples"). A target that
// would lie outside root, or a name that already exists at the target, leaves the file where it is (the
// first case is logged). Returns the number of files moved; banks is set to the number of banks. The
// progress shows on the asker's status window.
int32_t CombineMachFiveBanks(Asker& asker, const std::string& root, int32_t& banks);
// The Tools command: asks for the root folder, combines, asks "Again?" (OK starts over).
void RunMachFiveCombiner(Asker& asker);

}  // namespace velunor
