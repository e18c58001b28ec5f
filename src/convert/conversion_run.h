#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/automation.h"
#include "core/event_pump.h"

namespace tower {

// What the conversion run needs from the window that shows it.
// processEvents() may throw RunStopped to end the conversion early.
class ConversionHost : public EventPump {
public:
    virtual void setCaption(std::string_view text) = 0;
    // A modal message box with the buttons Yes and No; returns true for Yes.
    // The run waits for it and goes on the same way after either answer.
    virtual bool askYesNo(std::string_view text, std::string_view title) = 0;
    // Whether "Flatten image" is ticked; asked again for every file.
    virtual bool flattenTicked() const = 0;
};

// The window's fields as typed.
struct ConversionRequest {
    std::string baseName;  // from ConversionBaseName(chosen .STP path)
    std::string indexStart = "000";
    std::string indexEnd = "000";
    std::string indexStep = "1";
    std::string progId = std::string(kStandInProgId);
    std::string extension = ".STP";  // from ConversionExtension(chosen .STP path)
};

struct ConversionResult {
    bool closeWindow = false;  // true once the whole series is converted
    int filesConverted = 0;
    // The exports written, in order, where the scan program tells them.
    std::vector<std::string> written;
};

// The chosen path without its last seven characters (three index digits and
// ".STP"): ".../scan000.STP" gives ".../scan". Characters, not bytes, count, so
// a name in UTF-8 is never cut inside a character. A path shorter than seven
// characters is an Error.
std::string ConversionBaseName(std::string_view chosenPath);

// The extension the series' files carry: the chosen file's own when it is
// ".STP" in any letter case (file names are case-sensitive here, and a series
// saved as ".stp" must still be found), ".STP" otherwise.
std::string ConversionExtension(std::string_view chosenPath);

// Converts the series baseName + index text + extension for the indices from
// indexStart to indexEnd in steps of indexStep (counting down for a negative
// step) with the scan program registered as progId: for each file the caption
// "Saving file 001 of <indexEnd as typed>", LoadDataFile, the optional
// "Flatten AFM Image" pause, SPasciifile and SaveData.
//
// The three index texts are read as numbers and rounded to 16-bit integers; an
// index outside that range or a step of 0 is an Error before any file is
// touched. A failing file stops the series with the program's Error (which
// names the file); the files converted before it stay. A first index past the
// last converts nothing and still says to close the window.
ConversionResult RunConversion(const ConversionRequest& request, ConversionHost& host,
                               const ScanProgramRegistry& programs = InstalledScanPrograms());

}  // namespace tower
