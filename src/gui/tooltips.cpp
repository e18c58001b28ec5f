/*
 * Attaches fixed help text to the main window's controls. A static table pairs each widget's
 * object name with its tip, and one pass looks up every name among the window's descendants. A
 * name that no widget carries is skipped without any error, so the table can list more controls
 * than the window holds.
 */
#include "gui/tooltips.h"

#include <QWidget>
#include <utility>

namespace tower {

void SetMainWindowTooltips(QWidget& window) {
    // The array is built once and reused on later calls. The names are plain Latin-1 object names.
    // The tips are read as UTF-8 because some of them contain non-ASCII characters such as the
    // ellipsis.
    static const std::pair<const char*, const char*> kTips[] = {
        {"InputFile",
         "One file of the numbered series, e.g. img000.dat: the three digits before the "
         "four-character extension are the image index. Choose it with Load File."},
        {"LoadData",
         "Choose one file of the series (Ctrl+O). Resolution, header layout and index range "
         "are filled in from the files found; all stay editable."},
        {"IndexStart", "First image index of the run, e.g. 000."},
        {"IndexEnd", "Last image index of the run, e.g. 012."},
        {"IndexStep", "Step between image indices, a whole number other than 0 (1: every image)."},
        {"OutPutFile",
         "The results file: one row per analysed image is appended. Choose it with Save As."},
        {"SaveAs",
         "Choose the results file (Ctrl+S). It is created, or emptied, with its header line."},
        {"PreTiltedYesNo",
         "Tick when the images are already levelled: the tilt stage and its reference lines "
         "and low areas are left out."},
        {"PreFlattenYesNo", "Tick when the images are already flattened: no paraboloid is fitted."},
        {"AlignRows",
         "Shift every scan line (the N values that share one y) so that its median is the "
         "median of the whole image, right after reading: raw AFM data carry an offset per "
         "line that neither the plane nor the paraboloid removes. Recorded in the session."},
        {"SaveTiltedData", "Also write each tilted image as …Tilted<index><extension>."},
        {"SaveFlattenData", "Also write each flattened image as …Flatten<index><extension>."},
        {"Option1419", "Header layout of the input files: 200 header lines (PicoScan 4.19)."},
        {"Option250", "Header layout of the input files: 209 header lines (PicoScan 5.0 beta)."},
        {"ImageResolution",
         "N: the images hold N x N values. Filled in by Load File when the data count is a "
         "square."},
        {"ShowInputGraph", "Draw each image as read."},
        {"ShowWeight", "Draw the points weighted by the reference lines."},
        {"ShowWeight2", "Draw the points weighted by the low areas."},
        {"ShowTiltedGraph", "Draw each image after its tilt is removed."},
        {"ShowFlattenedGraph", "Draw each image after its bow is removed."},
        {"ShowVGOne", "Draw the first vertical profile graph."},
        {"ShowVGTwo", "Draw the second vertical profile graph."},
        {"ShowHGOne", "Draw the first horizontal profile graph."},
        {"ShowHGTwo", "Draw the second horizontal profile graph."},
        {"InputImage",
         "The height map. When the run asks, drag to place a line or a box; the status bar "
         "shows the position and height under the pointer."},
        {"InputImageContrast", "Colour scale of the map: black at the lowest height, white at "
                               "the highest."},
        {"InputImageContrastMax", "Highest height of the colour scale."},
        {"InputImageContrastMin", "Lowest height of the colour scale."},
        {"VerticalGraph1", "Profile along the first vertical cut: data and fitted model."},
        {"VerticalGraph2", "Profile along the second vertical cut: data and fitted model."},
        {"HorizontalGraph1", "Profile along the first horizontal cut: data and fitted model."},
        {"HorizontalGraph2", "Profile along the second horizontal cut: data and fitted model."},
        {"StartFitting",
         "Analyse every image of the index range (F5). Missing files are listed first."},
        {"StopFitting", "Close the window; a run in progress ends without a row for its image."},
        {"LoopIndictor", "The image index the run is at."},
        {"LastImageAnalyzed", "The last image whose analysis began."},
    };
    // Each name must match the object name exactly. If a control is renamed in the window, its tip
    // is dropped without notice.
    for (const auto& [name, tip] : kTips) {
        // findChild searches recursively and returns one match, so if two widgets share a name
        // only one of them gets the tip. Any tooltip a widget already had is replaced.
        if (auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name)))
            widget->setToolTip(QString::fromUtf8(tip));
    }
}

}  // namespace tower
