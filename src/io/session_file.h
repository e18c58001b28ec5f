#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/selection_kinds.h"
#include "core/settings_text.h"
#include "io/image_reader.h"
#include "io/results_file.h"

namespace tower {

// The record of the batch runs that wrote into one results file: per run the
// settings read when it started, the state it took over from earlier runs of
// the window and, per image visited, the answers and the kept mouse
// selections (canvas units of the height map). JSON, "tower-session";
// version 2 is written, versions 1 (one run) and 2 are read.

// The four stage switches; in an image entry only those that had changed.
struct StageSwitches {
    std::optional<bool> PreTiltedYesNo;
    std::optional<bool> PreFlattenYesNo;
    std::optional<bool> SaveTiltedData;
    std::optional<bool> SaveFlattenData;
    bool empty() const {
        return !PreTiltedYesNo && !PreFlattenYesNo && !SaveTiltedData && !SaveFlattenData;
    }
    friend bool operator==(const StageSwitches&, const StageSwitches&) = default;
};

struct SessionSettings {
    SettingsText text;                                // the four text boxes, exactly as typed
    HeaderLayout layout = HeaderLayout::PicoScan419;  // "4.19" or "5.0"
    // All four set when read from or written to a file.
    StageSwitches switches{false, false, false, false};
    // "AlignRows": every scan line shifted to the grid's median right after
    // reading. Written only when true; absent means false.
    bool alignRows = false;
    friend bool operator==(const SessionSettings&, const SessionSettings&) = default;
};

// What a run takes over from the runs of the window before it: the roughness
// area's size and reference corner chosen on an earlier image 0, and, for a
// run that continues a results file, image 0's values that its percentage
// columns compare with.
struct InheritedState {
    int32_t RmsAreaWidth = 0;
    double RmsAreaHeight = 0;
    std::string CornerChoice;    // empty until a corner was applied
    ResultsReference reference;  // "ReferenceVolume", "ReferenceHeight"; written when set
    friend bool operator==(const InheritedState&, const InheritedState&) = default;
};

// The kept selections of one image entry, by kind: each kind's numbers as
// the session stores them (StoredValue of each gesture, those of a numbered
// kind one after another: the four press rows of the lines, the two drags of
// the low areas). All of an entry's numbers share one block, so a long
// session costs one allocation per entry.
class StoredSelections {
public:
    StoredSelections() = default;
    StoredSelections(std::initializer_list<std::pair<Ask, std::vector<double>>> kinds);

    bool contains(Ask kind) const;
    // The numbers of `kind`, empty when the entry holds none.
    std::span<const double> find(Ask kind) const;
    // The numbers of `kind`; std::out_of_range when the entry holds none.
    std::vector<double> at(Ask kind) const;
    // Sets the numbers of `kind`: all its selections' (perImage times
    // StoredWidth), else std::invalid_argument.
    void set(Ask kind, std::span<const double> values);
    void erase(Ask kind);
    // How many kinds the entry holds.
    std::size_t size() const;
    bool empty() const { return held_ == 0; }
    friend bool operator==(const StoredSelections&, const StoredSelections&) = default;

private:
    std::vector<double> values_;  // the kinds held, in the order of kSelectionKinds
    uint8_t held_ = 0;            // bit k: kSelectionKinds[k] is held
};

struct SessionImage {
    double index = 0;
    bool skip = false;
    StageSwitches settings;              // switches changed by the time this image read them
    std::optional<HeaderLayout> layout;  // the header layout, when changed by then
    StoredSelections selections;  // the kept selections; each kind's session key names its field
    std::optional<std::string> corner;  // index 0, when chosen with "Apply"
    // Index 0 with its row written: the values its row set as the reference
    // of the percentage columns, in full, so that a run continuing the
    // results file later takes them over ("ReferenceVolume", "ReferenceHeight").
    ResultsReference reference;
    friend bool operator==(const SessionImage&, const SessionImage&) = default;
};

// Notes a kept selection in an image entry, over the one of the same step.
void StoreSelection(SessionImage& image, const SelectionStep& step, const Gesture& gesture);
// The gestures an image entry holds for a kind, in order; none when it has
// no field for it.
std::vector<Gesture> StoredGestures(const SessionImage& image, Ask kind);

// How a recorded run ended. Open: it had not ended when the record was last
// written (the program was closed or died during it).
enum class RecordedEnd { Open, Completed, Stopped, Failed };

struct SessionRun {
    // The input file: relative to the session file's folder when below it,
    // absolute otherwise (format 1: as the InputFile box showed it).
    std::string input;
    std::array<double, 2> canvas{257, 257};  // drawable width and height of the height map
    SessionSettings settings;
    InheritedState inherited;
    // The images the run finished (analysed and written, or skipped), in order.
    std::vector<SessionImage> images;
    RecordedEnd end = RecordedEnd::Open;
    friend bool operator==(const SessionRun&, const SessionRun&) = default;
};

struct Session {
    std::optional<std::string> results;  // the results file, if recorded
    std::vector<SessionRun> runs;        // in the order they ran
    friend bool operator==(const Session&, const Session&) = default;
};

// The JSON text of a session (UTF-8, two-space indent, a final line feed),
// each image entry on a line of its own: a long run's record stays about as
// small as its numbers and well within kMaxSessionFileSize.
std::string SessionText(const Session& session);

// Parses a session of format 1 or 2. `source` names the file in messages.
// Errors name the field and, inside "images", the entry's index: a wrong
// "format" or "version", a missing or mistyped field, a number that is not
// finite, a canvas side above twice kMaxImageResolution. A format 1 file is
// one run that took over nothing and ran its range to the end.
// Fields a run may not need (e.g. "tower" of a skipped image) are optional
// here; the replay reports the ones it needs and misses.
Session ParseSession(const std::string& text, const std::string& source);

// Largest session file read: over a million image entries as the window
// writes them, far above any real run's record, and it keeps a wrong file
// from being read at all.
inline constexpr std::size_t kMaxSessionFileSize = 256u << 20;

// Reads and parses a session file. It must be a regular file of at most
// kMaxSessionFileSize bytes; the messages name the file and the reason. The
// file is parsed as it is read, never held whole: time and memory grow
// linearly with its size.
Session ReadSession(const std::string& path);

// A path as a session at `sessionFile` stores it: relative to the session
// file's folder when it lies below that folder, absolute otherwise, so that
// the session replays from any working folder.
std::string PathForSession(const std::string& path, const std::string& sessionFile);

// A stored path made usable: a relative one is taken from the session file's
// folder.
std::string PathFromSession(const std::string& stored, const std::string& sessionFile);

// Replaces `path` with the session, through a temporary file renamed into place.
void WriteSession(const std::string& path, const Session& session);

}  // namespace tower
