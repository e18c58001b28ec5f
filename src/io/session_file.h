#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "io/image_reader.h"

namespace tower {

// A recorded batch run: the settings read when it started and, per image
// visited, the answers and the confirmed mouse selections (canvas units of
// the height map). JSON, "tower-session" version 1.

// A drag as press x, press y, release x, release y.
using SessionDrag = std::array<double, 4>;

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
    // The four text boxes, exactly as typed.
    std::string ImageResolution = "256";
    std::string IndexStart = "000";
    std::string IndexEnd = "000";
    std::string IndexStep = "1";
    HeaderLayout layout = HeaderLayout::PicoScan419;  // "4.19" or "5.0"
    // All four set when read from or written to a file.
    StageSwitches switches{false, false, false, false};
    friend bool operator==(const SessionSettings&, const SessionSettings&) = default;
};

struct SessionImage {
    double index = 0;
    bool skip = false;
    StageSwitches settings;  // switches changed by the time this image read them
    std::optional<std::array<double, 4>> lines;  // press y of each reference line
    std::optional<std::array<SessionDrag, 2>> lowAreas;
    std::optional<SessionDrag> tower;
    std::optional<SessionDrag> towerAgain;
    std::optional<SessionDrag> roughness;                 // index 0
    std::optional<std::string> corner;                    // index 0, when chosen with "Apply"
    std::optional<std::array<double, 2>> roughnessClick;  // other indices
    friend bool operator==(const SessionImage&, const SessionImage&) = default;
};

struct Session {
    std::string input;                       // as the InputFile box showed it
    std::optional<std::string> results;      // the results file, if recorded
    std::array<double, 2> canvas{257, 257};  // drawable width and height of the height map
    SessionSettings settings;
    std::vector<SessionImage> images;
    friend bool operator==(const Session&, const Session&) = default;
};

// The JSON text of a session (UTF-8, two-space indent, a final line feed).
std::string SessionText(const Session& session);

// Parses a session. `source` names the file in messages. Errors name the
// field and, inside "images", the entry's index: a wrong "format" or
// "version", a missing or mistyped field, a number that is not finite, a
// canvas side above twice kMaxImageResolution.
// Fields a run may not need (e.g. "tower" of a skipped image) are optional
// here; the replay reports the ones it needs and misses.
Session ParseSession(const std::string& text, const std::string& source);

// Reads and parses a session file.
Session ReadSession(const std::string& path);

// Replaces `path` with the session, through a temporary file renamed into place.
void WriteSession(const std::string& path, const Session& session);

}  // namespace tower
