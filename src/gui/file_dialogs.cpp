/*
 * Shows Qt's own open and save dialogs in folder_, reporting a cancelled dialog as nothing, and
 * turns a "description| pattern" filter into Qt's form.
 */
#include "gui/file_dialogs.h"

#include <QFileDialog>

namespace tower {

std::optional<QString> SystemFileDialogs::openFile(QWidget* parent, const QString& title,
                                                   const QString& filter) {
    // Qt's own dialog matches patterns in any letter case (*.STP finds
    // scan000.stp too), which the platform's dialog may not.
    const QString path = QFileDialog::getOpenFileName(parent, title, folder_, filter, nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    // Qt returns an empty path when the user cancels.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> SystemFileDialogs::saveFile(QWidget* parent, const QString& title,
                                                   const QString& filter) {
    const QString path = QFileDialog::getSaveFileName(parent, title, folder_, filter, nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString QtFilter(const QString& descriptionBarPattern) {
    // Example: "Data File (*.dat)| *.dat" becomes "Data File (*.dat);;All files (*)"; a text with
    // no bar is kept whole, trimmed.
    const QString description = descriptionBarPattern.section(QLatin1Char('|'), 0, 0).trimmed();
    return description + QStringLiteral(";;All files (*)");
}

}  // namespace tower
