#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/selection_state.h"
#include "io/results_file.h"

namespace tower {

// The input series named by one chosen file: the name without its last seven
// characters (the three-digit index and a four-character extension) and its
// last four characters. …/img000.dat gives "…/img" and ".dat".
struct InputSeries {
    std::string InputBaseName;
    std::string InputExtension;
};

// Splits a chosen input file name by the seven-character rule. A name shorter
// than seven characters names no series: Error.
InputSeries SplitInputFileName(std::string_view path);

// The state of the main window shared by the run, the mouse handlers and the
// buttons. It lives as long as the window and keeps its values between runs.
struct MainWindowState {
    std::string InputFile;        // the chosen input file as the InputFile box shows it
    InputSeries input;            // set by "Load File" only
    std::string ResultsFileName;  // empty until "Save As"
    SelectionState selection;
    // Image 0's values that a run's percentage columns compare with from its
    // start: taken over when the window continues a results file, so that the
    // rows go on as one run's would. Empty otherwise: a run sets them at image 0.
    ResultsReference reference;
};

}  // namespace tower
