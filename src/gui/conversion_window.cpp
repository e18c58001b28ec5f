/*
 * Builds the conversion window and drives a conversion from it. chooseStpFile takes the base name
 * and extension from the chosen path and fills the index boxes with the run of consecutive scans
 * around it; start packs the boxes into a ConversionRequest and hands it to RunConversion together
 * with Host, through which the run sets the caption, asks yes-or-no questions, reads the flatten
 * box and gives the event loop time. Closing the window during a run only sets stopRequested_;
 * Host then throws RunStopped at its next event-processing point or after a question, start
 * unwinds, and the window deletes itself.
 */
#include "gui/conversion_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <vector>

#include "convert/conversion_run.h"
#include "core/error.h"
#include "core/number_text.h"
#include "gui/file_dialogs.h"
#include "gui/index_range_row.h"
#include "gui/message_box.h"
#include "gui/qt_text.h"
#include "gui/vector_state.h"
#include "io/series_detection.h"

namespace tower {

namespace {

const QString kCaption = QStringLiteral("Get PicoScan XYZ files");

}  // namespace

class GetFiles::Host final : public ConversionHost {
public:
    explicit Host(GetFiles& window) : w_(window) {}
    void processEvents() override {
        // Lets clicks and the window's closeEvent run in the middle of a conversion; only then is
        // the stop flag checked, so a close seen here ends the run straight away.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        ClearUpperVectorState();
        if (w_.stopRequested_) throw RunStopped{};
    }
    void setCaption(std::string_view text) override { w_.setWindowTitle(FromView(text)); }
    bool askYesNo(std::string_view text, std::string_view title) override {
        const Answer answer = AskInMessageBox(&w_, FromView(text), FromView(title), Buttons::YesNo);
        // The window can be closed while the message box is open, so the flag is checked again
        // after it returns.
        if (w_.stopRequested_) throw RunStopped{};
        return answer == Answer::Yes;
    }
    bool flattenTicked() const override { return w_.flattenImage_->isChecked(); }

private:
    GetFiles& w_;
};

GetFiles::GetFiles(FileDialogs& dialogs, QWidget* owner)
    : QWidget(owner, Qt::Window), dialogs_(dialogs), host_(std::make_unique<Host>(*this)) {
    setObjectName(QStringLiteral("GetFiles"));
    setWindowTitle(kCaption);

    auto* layout = new QVBoxLayout(this);
    auto* file = new QGridLayout;
    auto* label = new QLabel(QStringLiteral("Load Ascii PicoScan file"));
    label->setObjectName(QStringLiteral("Label1"));
    file->addWidget(label, 0, 0);
    inputFile_ = new QLineEdit;
    inputFile_->setObjectName(QStringLiteral("InputFile"));
    inputFile_->setMinimumWidth(260);
    file->addWidget(inputFile_, 1, 0);
    auto* loadData = new QPushButton(QStringLiteral("Load File"));
    loadData->setObjectName(QStringLiteral("LoadData"));
    file->addWidget(loadData, 1, 1);
    layout->addLayout(file);

    auto* range = new IndexRangeRow;
    // Pointers to the row's boxes; the row, and not this window, owns them.
    indexStart_ = range->first();
    indexEnd_ = range->last();
    indexStep_ = range->step();
    layout->addWidget(range);

    auto* bottom = new QHBoxLayout;
    flattenImage_ = new QCheckBox(QStringLiteral("Flatten image"));
    flattenImage_->setObjectName(QStringLiteral("FlattenImage"));
    bottom->addWidget(flattenImage_);
    bottom->addStretch();
    go_ = new QPushButton(QStringLiteral("Start"));
    go_->setObjectName(QStringLiteral("GO"));
    bottom->addWidget(go_);
    layout->addLayout(bottom);

    connect(loadData, &QPushButton::clicked, this, [this] {
        // Qt's dialog matches the pattern in any letter case: .stp files show too.
        const auto path = dialogs_.openFile(this, QStringLiteral("Load File"),
                                            QStringLiteral("STP File (*.STP)"));
        // A cancelled dialog leaves the path, base name and index boxes as they were.
        if (path) chooseStpFile(*path);
    });
    connect(go_, &QPushButton::clicked, this, [this] { start(); });
}

GetFiles::~GetFiles() = default;

void GetFiles::chooseStpFile(const QString& path) {
    try {
        // If either call throws, its message is shown and the path and index boxes keep their old
        // text.
        baseName_ = ConversionBaseName(path.toStdString());
        extension_ = ConversionExtension(path.toStdString());
    } catch (const std::exception& e) {
        QMessageBox::critical(this, kCaption, QString::fromUtf8(e.what()));
        return;
    }
    inputFile_->setText(path);
    // The consecutive scans around the chosen one, as Load File of the main
    // window finds its series.
    const QString index = path.right(7).left(3);
    bool number = index.size() == 3;
    for (QChar c : index) number = number && c.isDigit();
    if (number) {
        // Only the first and last boxes are filled; the step box keeps whatever it held.
        const IndexRange range = ContiguousIndexRange(baseName_, extension_, index.toInt());
        indexStart_->setText(QString::fromStdString(ImageIndexText(range.first)));
        indexEnd_->setText(QString::fromStdString(ImageIndexText(range.last)));
    }
}

void GetFiles::start() {
    // processEvents inside the run could deliver another Start; this flag and the disabled button
    // keep runs from nesting.
    if (converting_) return;
    converting_ = true;
    // A close left over from an earlier run must not stop this one.
    stopRequested_ = false;
    go_->setEnabled(false);
    ConversionRequest request;
    request.baseName = baseName_;
    request.extension = extension_;
    request.indexStart = indexStart_->text().toStdString();
    request.indexEnd = indexEnd_->text().toStdString();
    request.indexStep = indexStep_->text().toStdString();
    bool finished = false;
    std::vector<std::string> written;
    try {
        ConversionResult result = RunConversion(request, *host_);
        // Only a result that asks for it closes the window; a run that ends any other way leaves
        // it open.
        finished = result.closeWindow;
        written = std::move(result.written);
    } catch (const RunStopped&) {
        // The window was closed during the conversion.
    } catch (const std::exception& e) {
        // Any other failure shows its message, and with finished still false the window stays
        // open.
        QMessageBox::critical(this, kCaption, QString::fromUtf8(e.what()));
    }
    // The run is over in every case here, so Start becomes usable again before the window decides
    // whether to go.
    converting_ = false;
    go_->setEnabled(true);
    if (stopRequested_) {
        // deleteLater rather than delete: this object is still inside its own click handler, and
        // Qt deletes it only once control is back in the event loop.
        deleteLater();  // closed during the conversion
    } else if (finished) {
        // Says where the exports went before the window goes.
        if (!written.empty()) {
            // The folder named in the message is that of the first written file only.
            const QString folder = QString::fromStdString(
                std::filesystem::path(written.front()).parent_path().string());
            QMessageBox::information(
                this, kCaption,
                QStringLiteral("Wrote %1 in %2.")
                    .arg(QString::fromStdString(FileNamesText(written)), folder));
        }
        // With converting_ already false, closeEvent now schedules the window's deletion.
        close();
    }
}

void GetFiles::closeEvent(QCloseEvent* event) {
    if (converting_) {
        // Ends at the conversion's next event-processing point; the window
        // goes once the conversion has unwound.
        stopRequested_ = true;
    } else {
        deleteLater();
    }
    // The close is always accepted; during a run the window only disappears later, once the
    // conversion has unwound.
    event->accept();
}

}  // namespace tower
