#pragma once

#include <QWidget>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tower {

class FileDialogs;

// "Get PicoScan XYZ files": converts a numbered series of .STP scans into the
// ASCII exports that the analysis reads, through the scan program. Works
// beside the main window; closes itself once a series is converted. A
// failure shows its message and leaves the window open.
class GetFiles final : public QWidget {
public:
    GetFiles(FileDialogs& dialogs, QWidget* owner);
    ~GetFiles() override;

    // The "Load File" handler with the path already chosen.
    void chooseStpFile(const QString& path);
    // The "Start" click.
    void start();
    bool converting() const { return converting_; }
    const std::string& baseName() const { return baseName_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Host;

    FileDialogs& dialogs_;
    QLineEdit* inputFile_;
    QLineEdit* indexStart_;
    QLineEdit* indexEnd_;
    QLineEdit* indexStep_;
    QCheckBox* flattenImage_;
    QPushButton* go_;
    std::unique_ptr<Host> host_;
    std::string baseName_;  // the chosen path without its last seven characters
    std::string extension_ = ".STP";  // the series' own letter case of ".STP"
    bool converting_ = false;
    bool stopRequested_ = false;
};

}  // namespace tower
