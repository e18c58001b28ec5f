/*
 * Maps WindowChoices to and from QSettings. The read and write functions share one set of key
 * constants. Optional fields are written only when set and read only when the key is present, so
 * an unset choice leaves whatever was stored before.
 */
#include "gui/window_settings.h"

#include <QSettings>

namespace tower {

namespace {

// These keys live in the user's stored settings; renaming one loses the value saved under the old
// name.
const QString kInputFolder = QStringLiteral("folders/input");
const QString kResultsFolder = QStringLiteral("folders/results");
const QString kRecent = QStringLiteral("recentSeries");
const QString kRecentResults = QStringLiteral("recentResults");
const QString kLayout = QStringLiteral("run/headerLayout");
const QString kStep = QStringLiteral("run/step");
const QString kView = QStringLiteral("view");
const QString kGeometry = QStringLiteral("window/geometry");
const QString kDockState = QStringLiteral("window/state");
const QString kChartColumns = QStringLiteral("results/chartColumns");

}  // namespace

WindowChoices ReadWindowChoices(QSettings& s) {
    WindowChoices c;
    c.inputFolder = s.value(kInputFolder).toString();
    c.resultsFolder = s.value(kResultsFolder).toString();
    // A stored list longer than kRecentSeriesKept is cut to its first entries.
    c.recentSeries = s.value(kRecent).toStringList().mid(0, kRecentSeriesKept);
    c.recentResults = s.value(kRecentResults).toStringList().mid(0, kRecentSeriesKept);
    const QString layout = s.value(kLayout).toString();
    // Any other stored text, or none at all, leaves the layout unset.
    if (layout == QLatin1String("4.19")) c.layout = HeaderLayout::PicoScan419;
    if (layout == QLatin1String("5.0")) c.layout = HeaderLayout::PicoScan50;
    if (s.contains(kStep)) c.step = s.value(kStep).toString();
    s.beginGroup(kView);
    // Every key in the view group becomes one switch, including keys for switches the window no
    // longer has.
    for (const QString& key : s.childKeys()) c.view[key] = s.value(key).toBool();
    s.endGroup();
    c.geometry = s.value(kGeometry).toByteArray();
    c.dockState = s.value(kDockState).toByteArray();
    if (s.contains(kChartColumns)) c.chartColumns = s.value(kChartColumns).toStringList();
    return c;
}

void WriteWindowChoices(QSettings& s, const WindowChoices& c) {
    s.setValue(kInputFolder, c.inputFolder);
    s.setValue(kResultsFolder, c.resultsFolder);
    s.setValue(kRecent, c.recentSeries);
    s.setValue(kRecentResults, c.recentResults);
    // An unset layout writes nothing, so the previously stored value stays in place.
    if (c.layout) {
        s.setValue(kLayout, *c.layout == HeaderLayout::PicoScan419 ? QStringLiteral("4.19")
                                                                   : QStringLiteral("5.0"));
    }
    if (c.step) s.setValue(kStep, *c.step);
    s.beginGroup(kView);
    for (const auto& [key, ticked] : c.view) s.setValue(key, ticked);
    s.endGroup();
    s.setValue(kGeometry, c.geometry);
    s.setValue(kDockState, c.dockState);
    if (c.chartColumns) s.setValue(kChartColumns, *c.chartColumns);
    // sync() pushes the values to permanent storage right away rather than waiting for QSettings
    // to flush them later.
    s.sync();
}

// Example: with list [a, b, c] and path b, the result is [b, a, c]. removeAll also drops repeated
// copies of the path, and a full list of eight plus a new path loses its last entry.
QStringList WithRecent(QStringList list, const QString& path) {
    list.removeAll(path);
    list.prepend(path);
    return list.mid(0, kRecentSeriesKept);
}

}  // namespace tower
