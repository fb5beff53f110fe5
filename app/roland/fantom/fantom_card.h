// The Fantom memory card, the Fantom archive on the hard disk and the rules that tie an .svd file to its
// sample folder.
//
//   card      Roland, Tmp, Roland/Pnl, Roland/Seq, Roland/Seq/Sng, Roland/Smpl, Roland/Snd, Tmp/AUDIO_IMPORT,
//             Tmp/Bmp (created in this order); Roland/Snd/fans.svd; Roland/Smpl/smplNNNN.wav (or .aif)
//   archive   under the archive root: Snd/fansNNNN.svd, Snd/fansNNNN.txt (the archive's name, the whole file),
//             smplNNNN/ (its sample files); NNNN 0001..9999
// Folders and files are created with these spellings and found without regard to case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "roland/fantom/card_store.h"
#include "roland/roland_options.h"
#include "samples/fantom_index.h"

namespace velunor::roland {

// The card's folders in creation order, and its .svd and sample folder.
const std::vector<std::string>& FantomCardFolders();
inline constexpr const char* kFantomCardSvd = "Roland/Snd/fans.svd";
inline constexpr const char* kFantomCardSamples = "Roland/Smpl";

// The card rule. A folder is a card's root when it is a mount point (a card in a reader) or holds both the
// card's Roland and Tmp folders (any case). A destination is a card's when it is the Roland/Snd folder of a
// card's root (any case, with or without a trailing '/'), or an .svd named fans.svd (the name ties it to the
// card's sample folder); any other destination is an archive's.
bool IsFantomCardRoot(const std::filesystem::path& folder);
bool IsFantomCardDestination(const std::filesystem::path& destination);

// Sets up a card: creates the missing folders (an existing one is left alone) and, when Roland/Snd/fans.svd
// does not exist, writes an empty Fantom .svd there. A card already set up keeps its files. Returns the
// number of items created. Failures throw velunor::Error. A failed step's error box goes to the asker.
int FormatFantomCard(Asker& asker, CardStore& card);
// The same for a card given as a folder (its root) or a FAT image file.
int FormatFantomCard(Asker& asker, const std::filesystem::path& cardRoot);

// "fans" + the number as four digits + extension (".svd", ".txt"); "smpl" + four digits.
std::string ArchiveFileName(int number, const std::string& extension);
std::string ArchiveSampleFolderName(int number);
// The archive number in an .svd name fansNNNN.svd, 0 for fans.svd or any other name.
int ArchiveNumberOfSvd(const std::string& svdName);

// The archive root: the setting FantomArchiveFolder of the section Setup, default <data folder>/Archive.
std::filesystem::path FantomArchiveRoot(const RolandOptions& options);
std::filesystem::path FantomArchiveRoot();  // with the options as the store holds them now
// Creates the archive root and its Snd folder when they are missing.
void EnsureArchiveRoot(const std::filesystem::path& root);

// The first number 1..9999 for which sndFolder/fansNNNN.svd does not exist (any case); 0 when every number
// is taken.
int NextArchiveNumber(const std::filesystem::path& sndFolder);

struct FantomArchive {
  int number = 0;
  std::string name;               // the text of fansNNNN.txt
  std::filesystem::path svd;      // Snd/fansNNNN.svd
  std::filesystem::path samples;  // smplNNNN
};
// Every archive whose name file Snd/fansNNNN.txt exists, by number (gaps in the numbering hide nothing). A
// long read of a name file shows in the asker's status window.
std::vector<FantomArchive> ListFantomArchives(Asker& asker, const std::filesystem::path& root);

// The sample folder of an .svd: one level above its folder, "smpl" plus the archive number of its name
// (plain "smpl" for fans.svd), with the stored spelling where that folder exists.
std::filesystem::path SampleFolderOfSvd(const std::filesystem::path& svd);
// The same for a destination folder that ends in Snd (archiveNumber 0: a card).
std::filesystem::path SampleFolderOfDestination(const std::filesystem::path& sndFolder, int archiveNumber);

// The sample numbers (1..10000) a Fantom .svd image names, by index: the left and right numbers of the
// multisample key entries, and (taken widely) the waves of tones and rhythm-kit keys that do not play a
// multisample. All false for an image of another size.
std::vector<bool> FantomSampleNumbersNamed(const ByteBuffer& image);
// The .svd whose sample folder is sampleFolder (the inverse of SampleFolderOfSvd): for a folder named
// "smpl" (any case) the Snd/fans.svd beside it, for "smplNNNN" Snd/fansNNNN.svd; empty for any other name.
std::filesystem::path SvdOfSampleFolder(const std::filesystem::path& sampleFolder);
// The sample numbers that the .svd of sampleFolder names (FantomSampleNumbersNamed); all false when the
// folder has no .svd, nullopt when the folder's name is no sample folder's or its .svd cannot be read. The
// answer is kept while the file stays the same (its size, time and inode).
std::optional<std::vector<bool>> SampleNumbersNamedFor(const std::filesystem::path& sampleFolder);
// The Fantom numbering of the sample files: the numbers the card's (or archive's) .svd names count as used
// (SvdOfSampleFolder, SampleNumbersNamedFor). The translations hand it to the extractors with their options,
// the output object to the numbering and the run list of its own sample files.
FantomIndex FantomNumbering();

// Writes Snd/fansNNNN.txt beside fansNNNN.svd unless it exists: with FantomCustomArchiveName on (default
// "1") the name is asked for ("Please enter the name of this Fantom Archive..."), defaulting to the master
// name + "; #" + the number; an empty answer or the setting off gives "Archive #" + the number. Returns the
// name written (or found).
// The question goes to asker.
std::string WriteArchiveNameFile(const std::filesystem::path& sndFolder, int number, const std::string& masterName,
                                 const RolandOptions& options, Asker& asker);

// Sum of the sizes of the .wav and .aif files of a sample folder.
uint64_t SampleFolderBytes(const std::filesystem::path& folder);
// True when an object of incomingBytes would take the folder past 120,000,000 bytes (exactly that is fine).
bool ArchiveWouldOverflow(const std::filesystem::path& sampleFolder, uint64_t incomingBytes);
inline constexpr uint64_t kFantomArchiveLimit = 120000000;

// Copies the card's fans.svd and sample files into a new archive under root. The name is asked for (at most
// 32 characters, unique among the archives, "Archive #N" by default; an empty answer cancels: nullopt). The
// archive is assembled in a staging folder and appears complete or not at all; a file that cannot be copied
// fails the whole transfer with an error naming it.
// The questions go to asker.
std::optional<int> WriteCardToArchive(CardStore& card, const std::filesystem::path& root, Asker& asker);
// Replaces the card's fans.svd and sample files by those of an archive. The new files are staged on the
// card first; only when all of them are there are the old ones set aside, the new ones moved in, and the
// old ones removed. A failure before the swap leaves the card as it was and throws.
void WriteArchiveToCard(const FantomArchive& archive, CardStore& card);
// Asks which archive to write to the card (by name); nullopt when there is none or the user cancels.
std::optional<FantomArchive> ChooseFantomArchive(const std::filesystem::path& root, Asker& asker);

}  // namespace velunor::roland
