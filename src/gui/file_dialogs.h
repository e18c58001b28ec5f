#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace tower {

// The open and save dialogs of the windows, behind a seam so that tests can
// hand in a chosen path. Filters are in Qt's form ("Data File (*.dat)").
// Nothing means the user cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title,
                                            const QString& filter) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title,
                                            const QString& filter) = 0;
    // The folder the next dialog opens in; empty for the working folder. A
    // path to a file there makes a save dialog propose its name.
    virtual void startIn(const QString& folder) { (void)folder; }
};

// The platform's dialogs.
class SystemFileDialogs final : public FileDialogs {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title,
                                    const QString& filter) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title,
                                    const QString& filter) override;
    void startIn(const QString& folder) override { folder_ = folder; }

private:
    QString folder_;
};

// A filter written as "description| pattern" in Qt's form
// "description;;All files (*)": the description already names its patterns,
// the part after the bar only repeats them.
QString QtFilter(const QString& descriptionBarPattern);

}  // namespace tower
