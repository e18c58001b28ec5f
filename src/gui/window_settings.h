#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "io/image_reader.h"

class QSettings;

namespace tower {

// What the main window remembers from one start to the next. Only choices
// that change no result are kept (folders, the header layout and step that
// the next Load File would refill anyway, the drawing switches, the window's
// shape); the stage switches start at their defaults every time.
struct WindowChoices {
    QString inputFolder;    // where Load File opens
    QString resultsFolder;  // where Save As opens
    QStringList recentSeries;  // chosen input files, newest first
    QStringList recentResults;  // results files chosen or continued, newest first
    std::optional<HeaderLayout> layout;
    std::optional<QString> step;
    std::map<QString, bool> view;  // View switches by object name
    QByteArray geometry;           // QWidget::saveGeometry()
    QByteArray dockState;          // QMainWindow::saveState()
    std::optional<QStringList> chartColumns;
};

// How many input files "Recent series" lists.
inline constexpr int kRecentSeriesKept = 8;

WindowChoices ReadWindowChoices(QSettings& settings);
void WriteWindowChoices(QSettings& settings, const WindowChoices& choices);

// `list` with `path` moved to the front, at most kRecentSeriesKept long.
QStringList WithRecent(QStringList list, const QString& path);

}  // namespace tower
