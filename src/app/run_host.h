#pragma once

#include <string>
#include <string_view>

#include "app/run_settings.h"
#include "core/grid.h"
#include "display/canvas.h"
#include "display/selection_host.h"
#include "io/image_reader.h"

namespace tower {

// The check boxes of the main window that the run reads when it reaches their
// step (so a change during a run takes effect at the next such step).
enum class Switch {
    ShowInputGraph,
    PreTiltedYesNo,
    ShowWeight,
    ShowWeight2,
    SaveTiltedData,
    ShowTiltedGraph,
    PreFlattenYesNo,
    ShowVGOne,
    ShowVGTwo,
    ShowHGOne,
    ShowHGTwo,
    SaveFlattenData,
    ShowFlattenedGraph,
};

// The canvases the run draws on. InputImage is also SelectionHost::map().
enum class CanvasId {
    InputImage,
    InputImageContrast,
    VerticalGraph1,
    VerticalGraph2,
    HorizontalGraph1,
    HorizontalGraph2,
};

enum class LabelId {
    LoopIndictor,           // the index the run is at
    LastImageAnalyzed,      // the last index whose analysis began
    InputImageContrastMax,  // the colour scale's end values
    InputImageContrastMin,
};

// How a run ended.
enum class RunEnd {
    Completed,  // the index passed the last index; the caption reads "Done!!!"
    Stopped,    // the user ended it (RunStopped); no row for the image under way
    Failed,     // a file, a fit or a replayed selection failed; rows written stay
    Refused,    // it never started (no results file, a step of 0, already running)
};

struct RunOutcome {
    RunEnd end = RunEnd::Completed;
    std::string message;  // for Failed and Refused: what happened, naming the image index
};

// What the batch run needs from whoever shows it: the main window, or a
// scripted host replaying a session. Everything runs on one thread; the run
// reads settings through the host when the step that needs them comes.
class RunHost : public SelectionHost {
public:
    // The window caption, the run's progress line.
    virtual void setCaption(std::string_view text) = 0;

    virtual Canvas& canvas(CanvasId id) = 0;
    virtual TextLabel& label(LabelId id) = 0;

    // The run has started with these parameters: it passed its checks and
    // will visit images. Not called for a refused run.
    virtual void beginRun(const RunParameters&) {}
    // The run has reached this index; the image is read next. The only way a
    // host learns the index (the loop indicator is for people).
    virtual void beginImage(double index) = 0;
    // A row is about to be appended to the results file: a host that readies
    // that file in the background waits for it here; an Error ends the run.
    virtual void beforeRow() {}
    // The image is finished: its row is written, or it was skipped. Not
    // called for an image that a failure or a stop ended.
    virtual void endImage(double /*index*/) {}
    // The run that began has ended, with this outcome.
    virtual void endRun(const RunOutcome&) {}

    // The map now shows `values` (heights in the files' unit), each grid step
    // `pixelSize` long, for a readout under the pointer; nothing for a drawing
    // of a weight mask. The values are valid only during the call.
    virtual void mapShows(const HeightMatrix* values, double pixelSize) {
        (void)values;
        (void)pixelSize;
    }

    // The four text boxes as typed; read once when the run starts.
    virtual SettingsText settingsText() const = 0;
    // The header layout option; read when each image is read.
    virtual HeaderLayout layout() const = 0;
    virtual bool isTicked(Switch which) const = 0;

    // False for a host that shows nothing (a headless replay that saves no
    // pictures): the run then leaves out every drawing, gated or not. No
    // result depends on a drawing.
    virtual bool showsDrawings() const { return true; }
};

}  // namespace tower
