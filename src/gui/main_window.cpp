/*
 * Builds and drives the main window of a batch analysis over a numbered image series. It lays out
 * the file boxes, index range, switches, map, colour scale, four graphs and a docked results
 * panel. Through four small adapter classes it hands these to a BatchRun, which uses them to ask
 * questions, draw, read the settings and report row warnings. The run works synchronously inside
 * startFitting, so the window stays responsive only because those adapters pump events. A nested
 * event loop, reached through waitLoop_, waits for a mouse release, and stopRequested_ turns the
 * next pump into RunStopped. State shared with the run lives in state_, and the user's choices
 * persist through remembered_ and QSettings.
 */
#include "gui/main_window.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "app/continued_record.h"
#include "app/map_press.h"
#include "core/error.h"
#include "core/number_text.h"
#include "display/selection.h"
#include "gui/canvas_widget.h"
#include "gui/conversion_window.h"
#include "gui/corner_window.h"
#include "gui/index_range_row.h"
#include "gui/label_text.h"
#include "gui/map_widget.h"
#include "gui/message_box.h"
#include "gui/offering_prompter.h"
#include "gui/pointer_readout.h"
#include "gui/qt_text.h"
#include "gui/quick_guide.h"
#include "gui/results_panel.h"
#include "gui/series_file_name.h"
#include "gui/tooltips.h"
#include "gui/vector_state.h"
#include "io/file_kinds.h"
#include "io/image_reader.h"
#include "io/results_file.h"
#include "io/series_detection.h"
#include "io/session_file.h"

namespace tower {

namespace {

// Title of the window until a run sets its own caption, and of the message boxes opened here and
// by the prompter.
const QString kWindowCaption = QStringLiteral("Tower Analysis");
// The one filter used by every open and save dialog in this window, for series and results files
// alike.
const QString kDataFilter = QtFilter(QStringLiteral("Data File (*.dat)| *.dat"));

// Nominal canvas sizes in pixels: the map is N + 1 a side for the default N.
constexpr int kDefaultMapSide = 257;
// The scale's nominal height equals the default map side, so at that size each colour row lines up
// with a map row.
constexpr int kContrastWidth = 33, kContrastHeight = 257;
constexpr int kGraphWidth = 321, kGraphHeight = 113;
// How small the graphs may get on screen (the map: kMapMinimumSide), so that
// the window with its results panel fits in half of a 1920-pixel screen.
constexpr int kGraphMinimumWidth = 150, kGraphMinimumHeight = 60;

// Gives a widget the object name that findChild and the remembered settings look it up by; the
// View check boxes and several actions are stored under these names, so renaming one drops its
// remembered state.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A 12-point bold label that starts at "000"; the run later rewrites it through the LabelText
// wrappers made at the end of buildControls.
QLabel* BoldIndicator(const char* name) {
    auto* label = Named(new QLabel(QStringLiteral("000")), name);
    QFont font = label->font();
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// "; offers moved by (+3, −1) px" when the offers follow the sample, or why
// they stay where they were.
std::string FollowingText(const OfferingPrompter& offering) {
    // With no shift known the suffix is empty, so the status line stays as StatusLine made it.
    const auto& shift = offering.shift();
    if (!shift) return {};
    // Below kLowShiftConfidence the offers stay where they were, and the confidence is printed
    // with two decimals, e.g. 0.4 as "0.40".
    if (shift->confidence < kLowShiftConfidence) {
        char confidence[32];
        std::snprintf(confidence, sizeof confidence, "%.2f", shift->confidence);
        return std::string("; the sample's shift is unsure (confidence ") + confidence +
               "), offers not moved: look before taking them";
    }
    std::string text;
    // Both notes can appear together, each only when the prompter reports it happened; the minus
    // passed to ShiftText is the Unicode minus sign seen in the example above.
    if (offering.offersMoved()) text = "; offers moved by " + ShiftText(*shift, "\u2212") + " px";
    if (offering.towerGrew()) text += "; the tower box grew to hold the tower";
    return text;
}

}  // namespace

// The run's seams on the window, one class each: the prompter asks and
// waits, the display shows, the boxes give the settings, and the warnings
// about the rows are followed as the run writes them.

class ImageFlattening::Prompting final : public Prompter {
public:
    // Holds a reference to the window, which owns this object through prompting_, so every member
    // reads the window's live state.
    explicit Prompting(ImageFlattening& window) : w_(window) {}

    // EventPump
    void processEvents() override {
        // Lets Qt repaint and deliver clicks during long computations; a Stop or close handled
        // during this pump surfaces at once as RunStopped.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        throwIfStopped();
    }

    // The run and mouseOnMap share this one selection state, so a drag made on the map is exactly
    // what the run reads.
    SelectionState& selection() override { return w_.state_.selection; }
    // Offers and drags draw into the map's own overlays, the same set mouseOnMap hands to the
    // selection functions.
    LineOverlays& overlays() override { return w_.inputImage_->overlays(); }

    Answer ask(const Question& question) override {
        // After the user chose Skip missing before the run, a missing image is skipped without a
        // question; its file name is built from the index the last prompt stored in index_.
        if (question.kind == Ask::SkipImage && w_.skipMissing_ &&
            !std::filesystem::exists(ImageFileName(w_.state_.input.InputBaseName, index_,
                                                   w_.state_.input.InputExtension)))
            return Answer::Yes;
        // With offers on, Enter is the key that takes them: at the skip
        // question it analyses the image instead of skipping it.
        const bool analyseByDefault =
            question.kind == Ask::SkipImage && w_.offerPrevious_->isChecked();
        // No (analyse) is passed as the default only with offers on; otherwise no default is
        // passed to the helper.
        const Answer answer = AskInMessageBox(
            &w_, FromView(question.text), FromView(question.title), question.buttons,
            analyseByDefault ? std::optional(Answer::No) : std::nullopt);
        // Checked after the modal box returns, because a close during the box has already set
        // stopRequested_.
        throwIfStopped();
        w_.inputImage_->setFocus();  // the box gave the focus back to whoever had it
        return answer;
    }

    void waitForMouseRelease() override {
        // Sleeps in a nested event loop; the mouse handler or the close of the
        // window ends it.
        w_.inputImage_->setFocus();
        // One nested loop per round: mouseOnMap, the offering prompter's callback and closeEvent
        // quit it through waitLoop_, and the while condition sends it back to sleep when the quit
        // came before the release.
        while (!w_.state_.selection.MouseReleased) {
            throwIfStopped();
            QEventLoop loop;
            // Published so those handlers can reach the loop, and cleared right after exec because
            // the loop is a local that ends with this round.
            w_.waitLoop_ = &loop;
            const int result = loop.exec();
            w_.waitLoop_ = nullptr;
            // -1: the application is quitting and no loop runs any more.
            if (result == -1) throw RunStopped{};
        }
        throwIfStopped();
    }

    std::optional<std::string> chooseCorner() override {
        // Modal: exec blocks here in its own event loop until the corner window closes, and
        // choice() then gives the pick, or nothing.
        RMSCornerReference window(&w_);
        window.exec();
        throwIfStopped();
        return window.choice();
    }

    void refuseSelection(std::string_view reason) override {
        // Only tells the user why; what then happens with the refused selection is up to the run.
        QMessageBox::warning(&w_, kWindowCaption, FromView(reason));
        throwIfStopped();
    }

    void prompt(const Prompt& p) override {
        index_ = p.image.index;  // the skip question that follows asks about it
        // Offers count only when the prompter exists and has one for this step, and StatusLine
        // words the line accordingly.
        const bool offered = w_.offering_ && w_.offering_->offers(p.step);
        std::string line = StatusLine(p, offered);
        if (w_.offering_) line += FollowingText(*w_.offering_);
        QString message = QString::fromStdString(line);
        // The warnings about the last row stay in sight with the prompts after it.
        if (!w_.rowWarnings_.isEmpty())
            message += QStringLiteral("   ⚠ ") + w_.rowWarnings_.join(QStringLiteral("; "));
        // Prompts go to the status bar rather than a dialog, so the map stays free for the drag
        // the prompt asks for.
        w_.statusBar()->showMessage(message);
    }

private:
    // Every return from Qt into the run passes here, also the first: the run
    // lets Qt handle events before its first grid pass.
    void throwIfStopped() const {
        // Done on every return, before the stop check, so it happens even when the run is about to
        // stop.
        ClearUpperVectorState();
        if (w_.stopRequested_) throw RunStopped{};
    }

    ImageFlattening& w_;
    // Stays 0 until the first prompt stores the image's index.
    double index_ = 0;  // the image the run last prompted about
};

class ImageFlattening::Display final : public RunDisplay {
public:
    explicit Display(ImageFlattening& window) : w_(window) {}

    // This window always draws, so the run sends it every drawing.
    bool showsDrawings() const override { return true; }
    // The offering prompter is told in both cases; a null matrix means the map shows no grid, so
    // the readout keeps only the pixel size.
    void mapShows(const HeightMatrix* values, double pixelSize) override {
        if (w_.offering_) w_.offering_->mapShows(values);
        if (values) {
            w_.readout_->setGrid(*values, pixelSize);
        } else {
            w_.readout_->clearGrid(pixelSize);
        }
    }
    void setCaption(std::string_view text) override { w_.setWindowTitle(FromView(text)); }

    // Turns the checked action's position into the enum, which relies on buildMenu creating the
    // actions in the enum's order (Auto, From Zero, Data Range); with none checked it answers
    // Auto.
    ColourRange colourRange() const override {
        for (std::size_t i = 0; i < w_.colourRanges_.size(); ++i)
            if (w_.colourRanges_[i]->isChecked()) return static_cast<ColourRange>(i);
        return ColourRange::Auto;
    }

    Canvas& canvas(CanvasId id) override {
        switch (id) {
            case CanvasId::InputImage:
                return w_.inputImage_->canvas();
            case CanvasId::InputImageContrast:
                return w_.contrast_->canvas();
            case CanvasId::VerticalGraph1:
                // graphs_ holds the two vertical graphs first and then the two horizontal ones, in
                // the order buildControls creates them.
                return w_.graphs_[0]->canvas();
            case CanvasId::VerticalGraph2:
                return w_.graphs_[1]->canvas();
            case CanvasId::HorizontalGraph1:
                return w_.graphs_[2]->canvas();
            case CanvasId::HorizontalGraph2:
                return w_.graphs_[3]->canvas();
        }
        // Reached only for an id outside the listed enumerators; the map canvas is returned, so a
        // reference is always given.
        return w_.inputImage_->canvas();
    }

    // at() throws std::out_of_range for an id past the end of labels_.
    TextLabel& label(LabelId id) override { return *w_.labels_.at(static_cast<int>(id)); }

private:
    ImageFlattening& w_;
};

class ImageFlattening::Boxes final : public SettingsSource {
public:
    explicit Boxes(const ImageFlattening& window) : w_(window) {}

    // Hands over the raw texts in the order resolution, start, end, step; parsing and range checks
    // are left to the run, which reports bad text itself.
    SettingsText settingsText() const override {
        return SettingsText{
            w_.imageResolution_->text().toStdString(), w_.indexStart_->text().toStdString(),
            w_.indexEnd_->text().toStdString(), w_.indexStep_->text().toStdString()};
    }

    HeaderLayout layout() const override {
        // Only the two exclusive radio buttons decide: the 4.19 button checked means PicoScan419,
        // otherwise PicoScan50.
        return w_.option1419_->isChecked() ? HeaderLayout::PicoScan419 : HeaderLayout::PicoScan50;
    }

    bool isTicked(Switch which) const override {
        // switches_ is indexed by the Switch enum and filled by makeSwitch in buildControls.
        return w_.switches_.at(static_cast<int>(which))->isChecked();
    }

private:
    const ImageFlattening& w_;
};

class ImageFlattening::Warnings final : public RunObserver {
public:
    explicit Warnings(ImageFlattening& window) : w_(window) {}

    // Clearing per row keeps only the current row's warnings next to the prompts, while
    // runWarnings_ keeps the whole run's for the closing summary.
    void beforeRow() override { w_.rowWarnings_.clear(); }
    void rowWarning(const RowWarning& warning) override {
        const QString text = QString::fromStdString(warning.text());
        w_.rowWarnings_ << text;
        // runWarnings_ is cleared only in startFitting, so it collects every row of one run.
        w_.runWarnings_ << text;
        // The panel marks that image's cell in that column with the reason, so the warning stays
        // visible after the status bar moves on.
        w_.results_->markWarning(warning.index, QString::fromStdString(warning.column),
                                 QString::fromStdString(warning.reason));
        w_.statusBar()->showMessage(QStringLiteral("⚠ ") +
                                    w_.rowWarnings_.join(QStringLiteral("; ")));
    }

private:
    ImageFlattening& w_;
};

ImageFlattening::ImageFlattening(std::unique_ptr<FileDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)) {
    // A null dialogs pointer means the system file dialogs; a caller may pass its own instead.
    if (!dialogs_) dialogs_ = std::make_unique<SystemFileDialogs>();
    setObjectName(QStringLiteral("ImageFlattening"));
    setWindowTitle(kWindowCaption);
    // The dock is made between buildControls and buildMenu because the View menu takes the dock's
    // toggle action.
    buildControls();
    // The rows of the results file beside the graphs.
    results_ = new ResultsPanel(*dialogs_);
    resultsDock_ = new QDockWidget(QStringLiteral("Results"), this);
    resultsDock_->setObjectName(QStringLiteral("ResultsDock"));
    resultsDock_->setWidget(results_);
    addDockWidget(Qt::RightDockWidgetArea, resultsDock_);
    buildMenu();
    readout_ = new PointerReadout;
    statusBar()->addPermanentWidget(readout_);
    readout_->pointAt(std::nullopt);
    // Filters every line edit that exists at this point, including any inside the results panel,
    // so eventFilter can take Backspace from them; a line edit created later is not filtered.
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->installEventFilter(this);
    inputImage_->setFocusPolicy(Qt::StrongFocus);
    // Short, so that the status bar never cuts it: the tooltip says the rest.
    runLockNote_ = Named(new QLabel(QStringLiteral("Files locked")), "RunLockNote");
    runLockNote_->setToolTip(
        QStringLiteral("Load File, Save As, Continue Results, the recent files, the index "
                       "range, the image resolution and \"Align scan lines\" stay as the run "
                       "read them until it ends."));
    runLockNote_->setMinimumWidth(runLockNote_->sizeHint().width());
    // Shown only while lockForRun(true) holds.
    runLockNote_->hide();
    statusBar()->addPermanentWidget(runLockNote_);
    // Pointer positions over the map go to the readout; nullopt clears its position, as the call
    // above does at start.
    inputImage_->setPointerHandler([this](std::optional<QPointF> p) { readout_->pointAt(p); });
    SetMainWindowTooltips(*this);
    // F5 starts fitting from anywhere in the window, the key the hint in showNextStep names.
    startFitting_->setShortcut(QKeySequence(Qt::Key_F5));
    // Puts the first hint in the status bar; with no series chosen yet it asks for Load File.
    showNextStep();
    // The adapters come after the widgets they read and before the objects that hold references to
    // them: the offering prompter wraps prompting_, and the run takes all of them.
    prompting_ = std::make_unique<Prompting>(*this);
    display_ = std::make_unique<Display>(*this);
    boxes_ = std::make_unique<Boxes>(*this);
    warnings_ = std::make_unique<Warnings>(*this);
    recorder_ = std::make_unique<SessionRecorder>(state_);
    // The offering prompter gets the map, both colour-scale labels, the window, a live read of the
    // Offer toggle, the same mouse route as the map, and a way to end a pending mouse wait.
    offering_ = std::make_unique<OfferingPrompter>(
        *prompting_, OfferingPrompter::Window{
                    *inputImage_, {contrastMax_, contrastMin_}, *this,
                    [this] { return offerPrevious_->isChecked(); },
                    [this](MapWidget::Mouse kind, QPointF p) { mouseOnMap(static_cast<int>(kind), p); },
                    [this] {
                        // Quitting a running wait loop makes waitForMouseRelease look again at
                        // MouseReleased and at the stop flag.
                        if (waitLoop_) waitLoop_->quit();
                    }});
    // The record notes what the offers give as the drags they repeat.
    run_ = std::make_unique<BatchRun>(
        RunSeams{*offering_,
                 *display_,
                 *boxes_,
                 {offering_.get(), recorder_.get(), results_, warnings_.get()}},
        state_);
}

ImageFlattening::~ImageFlattening() {
    // The conversion window outlives a closed main window, not the object
    // (whose file dialogs it uses): a conversion under way ends at its next
    // event-processing point.
    if (conversionWindow_) conversionWindow_->close();
}

void ImageFlattening::buildControls() {
    // Builds every widget outside the dock and menus, and fills switches_, labels_ and
    // fileChoices_, which Boxes, Display and lockForRun read later.
    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);

    // Files, index range and run options above the map.
    auto* top = new QGridLayout;
    top->addWidget(Named(new QLabel(QStringLiteral("Load Ascii PicoScan file")), "Label1"), 0, 0);
    inputFile_ = Named(new QLineEdit, "InputFile");
    top->addWidget(inputFile_, 0, 1);
    auto* loadData = Named(new QPushButton(QStringLiteral("Load File")), "LoadData");
    top->addWidget(loadData, 0, 2);
    connect(loadData, &QPushButton::clicked, this, [this] { this->loadData(); });
    // Collected so lockForRun can disable every way of changing files while a run uses them.
    fileChoices_.push_back(loadData);

    // The row owns the three boxes; the window keeps pointers to them for reading, filling and
    // locking.
    auto* range = new IndexRangeRow;
    indexStart_ = range->first();
    indexEnd_ = range->last();
    indexStep_ = range->step();
    top->addWidget(range, 1, 0, 1, 3, Qt::AlignLeft);
    // Only start and end refresh the hint, since showNextStep names the first and last image;
    // these lambdas run only on user edits, after the constructor has made run_.
    for (QLineEdit* box : {indexStart_, indexEnd_}) {
        connect(box, &QLineEdit::textEdited, this, [this] {
            if (!run_->running()) showNextStep();
        });
    }

    top->addWidget(Named(new QLabel(QStringLiteral("Save output information to file")), "Label6"),
                   2, 0);
    outputFile_ = Named(new QLineEdit, "OutPutFile");
    top->addWidget(outputFile_, 2, 1);
    auto* saveAs = Named(new QPushButton(QStringLiteral("Save As")), "SaveAs");
    top->addWidget(saveAs, 2, 2);
    connect(saveAs, &QPushButton::clicked, this, [this] { this->saveAs(); });
    fileChoices_.push_back(saveAs);

    // Creates a named check box, stores it in switches_ under its Switch so Boxes::isTicked,
    // lockForRun and resumeRecord find it, and returns it for the layout.
    auto makeSwitch = [this](Switch which, const char* name, const char* caption, bool ticked) {
        auto* box = Named(new QCheckBox(QString::fromLatin1(caption)), name);
        box->setChecked(ticked);
        switches_.at(static_cast<int>(which)) = box;
        return box;
    };
    auto* options = new QGridLayout;
    options->addWidget(
        makeSwitch(Switch::PreTiltedYesNo, "PreTiltedYesNo", "AFM images are pre-tilted", false), 0,
        0);
    options->addWidget(makeSwitch(Switch::PreFlattenYesNo, "PreFlattenYesNo",
                                  "AFM Images are pre-flattened", false),
                       1, 0);
    options->addWidget(
        makeSwitch(Switch::SaveTiltedData, "SaveTiltedData", "Save tilted data", false), 0, 1);
    options->addWidget(
        makeSwitch(Switch::SaveFlattenData, "SaveFlattenData", "Save flatten data", false), 1, 1);
    options->addWidget(makeSwitch(Switch::AlignScanLines, "AlignRows", "Align scan lines", false),
                       2, 0);
    // PicoScan 4.19 starts checked; useSettings, fillSettingsFrom and resumeRecord may move the
    // choice later.
    option1419_ = Named(new QRadioButton(QStringLiteral("PicoScan 4.19")), "Option1419");
    option250_ = Named(new QRadioButton(QStringLiteral("PicoScan 5.0 (beta)")), "Option250");
    // The button group makes the two layouts exclusive, which Boxes::layout relies on.
    auto* layouts = new QButtonGroup(this);
    layouts->addButton(option1419_);
    layouts->addButton(option250_);
    option1419_->setChecked(true);
    options->addWidget(option1419_, 0, 2);
    options->addWidget(option250_, 1, 2);
    // The resolution under the layouts it goes with, so the row stays narrow.
    auto* resolution = new QHBoxLayout;
    resolution->addWidget(Named(new QLabel(QStringLiteral("ImageResolution")), "dfads"));
    // Starts at 256; fillSettingsFrom replaces it with the resolution detected in a loaded image
    // when one is found.
    imageResolution_ = Named(new QLineEdit(QStringLiteral("256")), "ImageResolution");
    imageResolution_->setMaximumWidth(60);
    resolution->addWidget(imageResolution_);
    resolution->addStretch();
    options->addLayout(resolution, 2, 2);
    // Stretch on an empty column pushes the three option columns to the left.
    options->setColumnStretch(4, 1);
    top->addLayout(options, 3, 0, 1, 3);
    top->setColumnStretch(1, 1);
    grid->addLayout(top, 0, 0, 1, 2);

    // The square map.
    inputImage_ = Named(new MapWidget(kDefaultMapSide, kDefaultMapSide), "InputImage");
    // It may shrink below its nominal size on screen; the canvas keeps its own units, which
    // startFitting sets.
    inputImage_->setMinimumSize(kMapMinimumSide, kMapMinimumSide);
    // The map's mouse events take the same route as the offering prompter's, with the Mouse enum
    // passed as an int.
    inputImage_->setMouseHandler(
        [this](MapWidget::Mouse kind, QPointF p) { mouseOnMap(static_cast<int>(kind), p); });
    grid->addWidget(inputImage_, 1, 0);

    // The colour scale with its end values, and the "View" frame beside it.
    auto* beside = new QHBoxLayout;
    auto* scale = new QVBoxLayout;
    contrastMax_ = Named(new QLabel, "InputImageContrastMax");
    contrastMin_ = Named(new QLabel, "InputImageContrastMin");
    // Room for the usual end values, so that a longer value does not push
    // the map sideways from image to image.
    for (QLabel* label : {contrastMax_, contrastMin_})
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-888.888888888888")));
    contrast_ = Named(new CanvasWidget(kContrastWidth, kContrastHeight), "InputImageContrast");
    // The scale fills the height beside the map, one painted row per pixel
    // row of the canvas whatever its size on screen.
    contrast_->setKeepAspect(false);
    // Between the nominal width and one and a half times it, so the scale may widen a little but
    // never takes the map's room.
    contrast_->setMinimumWidth(kContrastWidth);
    contrast_->setMaximumWidth(kContrastWidth + kContrastWidth / 2);
    scale->addWidget(contrastMax_);
    scale->addWidget(contrast_, 1);
    scale->addWidget(contrastMin_);
    beside->addLayout(scale);

    // Named "View" because useSettings and rememberChoices look up its check boxes through this
    // group by that name.
    auto* view = Named(new QGroupBox(QStringLiteral("View")), "View");
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->addWidget(
        makeSwitch(Switch::ShowInputGraph, "ShowInputGraph", "Input graph", true));
    viewLayout->addWidget(makeSwitch(Switch::ShowWeight, "ShowWeight", "Weight Matrix", false));
    viewLayout->addWidget(makeSwitch(Switch::ShowWeight2, "ShowWeight2", "Weight2 Matrix", false));
    viewLayout->addWidget(
        makeSwitch(Switch::ShowTiltedGraph, "ShowTiltedGraph", "Tilted graph", false));
    viewLayout->addWidget(
        makeSwitch(Switch::ShowFlattenedGraph, "ShowFlattenedGraph", "Flattened graph", true));
    viewLayout->addWidget(makeSwitch(Switch::ShowVGOne, "ShowVGOne", "Vertical graph 1", true));
    viewLayout->addWidget(makeSwitch(Switch::ShowVGTwo, "ShowVGTwo", "Vertical graph 2", true));
    viewLayout->addWidget(makeSwitch(Switch::ShowHGOne, "ShowHGOne", "Horizontal graph 1", true));
    viewLayout->addWidget(makeSwitch(Switch::ShowHGTwo, "ShowHGTwo", "Horizontal graph 2", true));
    viewLayout->addStretch();
    beside->addWidget(view, 0, Qt::AlignTop);
    grid->addLayout(beside, 1, 1);

    // Start and Stop at the bottom left, the indicators under the middle.
    auto* buttons = new QHBoxLayout;
    startFitting_ = Named(new QPushButton(QStringLiteral("Start Fitting")), "StartFitting");
    auto* stopFitting = Named(new QPushButton(QStringLiteral("Stop Fitting")), "StopFitting");
    buttons->addWidget(startFitting_);
    buttons->addWidget(stopFitting);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 0);
    connect(startFitting_, &QPushButton::clicked, this, [this] { startFitting(); });
    // Stop Fitting closes the window; closeEvent then saves the choices and asks a running run to
    // stop.
    connect(stopFitting, &QPushButton::clicked, this, [this] { close(); });

    auto* indicators = new QGridLayout;
    loopIndicator_ = BoldIndicator("LoopIndictor");
    lastImage_ = BoldIndicator("LastImageAnalyzed");
    indicators->addWidget(Named(new QLabel(QStringLiteral("Loop indicator:")), "Label7"), 0, 0);
    indicators->addWidget(loopIndicator_, 0, 1);
    indicators->addWidget(Named(new QLabel(QStringLiteral("Last image analyzed")), "Label8"), 1, 0);
    indicators->addWidget(lastImage_, 1, 1);
    indicators->setColumnStretch(2, 1);
    grid->addLayout(indicators, 2, 1);

    // The four graphs in a column at the right, each under its label.
    auto* graphs = new QVBoxLayout;
    const char* graphNames[4] = {"VerticalGraph1", "VerticalGraph2", "HorizontalGraph1",
                                 "HorizontalGraph2"};
    const char* labelNames[4] = {"Label11", "Label12", "Label13", "Label14"};
    // Each graph follows its caption and gets stretch 1, so the four share the column's height
    // evenly.
    for (int i = 0; i < 4; ++i) {
        const QString caption =
            i < 2 ? QStringLiteral("Vertical Line") : QStringLiteral("Horizontal Line");
        graphs->addWidget(Named(new QLabel(caption), labelNames[i]));
        graphs_[i] = Named(new CanvasWidget(kGraphWidth, kGraphHeight), graphNames[i]);
        graphs_[i]->setKeepAspect(false);
        graphs_[i]->setMinimumSize(kGraphMinimumWidth, kGraphMinimumHeight);
        graphs->addWidget(graphs_[i], 1);
    }
    // Spans all three grid rows in the third column.
    grid->addLayout(graphs, 0, 2, 3, 1);

    // Spare width goes three parts to the map column and two to the graphs; the middle column gets
    // only what its contents ask.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 2);
    grid->setRowStretch(1, 1);
    setCentralWidget(central);

    // The run writes these four labels through LabelText wrappers indexed by LabelId, and
    // Display::label looks them up the same way.
    labels_[static_cast<int>(LabelId::LoopIndictor)] = std::make_unique<LabelText>(*loopIndicator_);
    labels_[static_cast<int>(LabelId::LastImageAnalyzed)] =
        std::make_unique<LabelText>(*lastImage_);
    labels_[static_cast<int>(LabelId::InputImageContrastMax)] =
        std::make_unique<LabelText>(*contrastMax_);
    labels_[static_cast<int>(LabelId::InputImageContrastMin)] =
        std::make_unique<LabelText>(*contrastMin_);
}

// Builds the File, View and Help menus and the Offers toolbar; it needs resultsDock_, and it fills
// fileChoices_, offerPrevious_ and colourRanges_.
void ImageFlattening::buildMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File"));
    QAction* load = file->addAction(QStringLiteral("Load File…"), this, [this] { loadData(); });
    load->setObjectName(QStringLiteral("LoadFileAction"));
    load->setShortcut(QKeySequence::Open);
    QAction* save = file->addAction(QStringLiteral("Save As…"), this, [this] { saveAs(); });
    save->setObjectName(QStringLiteral("SaveAsAction"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* goOn =
        file->addAction(QStringLiteral("Continue Results…"), this, [this] { continueResults(); });
    goOn->setObjectName(QStringLiteral("ContinueResultsAction"));
    recentMenu_ = file->addMenu(QStringLiteral("Recent Series"));
    recentMenu_->setObjectName(QStringLiteral("RecentSeries"));
    recentResultsMenu_ = file->addMenu(QStringLiteral("Recent Results"));
    recentResultsMenu_->setObjectName(QStringLiteral("RecentResults"));
    // The actions and both recent menus join the buttons in fileChoices_, so lockForRun disables
    // every file choice together.
    fileChoices_.insert(fileChoices_.end(), {load, save, goOn, recentMenu_, recentResultsMenu_});
    // Called here so the menus start in a consistent state, disabled while the lists are empty,
    // before useSettings loads the stored lists.
    showRecentSeries();
    showRecentResults();
    file->addSeparator();
    // Opens the conversion window; this action is not in fileChoices_, so it stays available
    // during a run.
    QAction* get = file->addAction(QStringLiteral("Get AFM Images"));
    get->setObjectName(QStringLiteral("GetAFMImages"));
    connect(get, &QAction::triggered, this, [this] { openConversionWindow(); });
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("Quit"), this, [this] { close(); });
    quit->setObjectName(QStringLiteral("QuitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    QAction* panel = resultsDock_->toggleViewAction();
    panel->setText(QStringLiteral("Results Panel"));
    view->addAction(panel);
    // Checked by default; Prompting::ask and the offering prompter read it live, so a toggle
    // during a run counts from their next read.
    offerPrevious_ = view->addAction(QStringLiteral("Offer Previous Selections"));
    offerPrevious_->setObjectName(QStringLiteral("OfferPreviousSelections"));
    offerPrevious_->setCheckable(true);
    offerPrevious_->setChecked(true);
    QAction* accept = view->addAction(QStringLiteral("Accept Offered Image"));
    accept->setObjectName(QStringLiteral("AcceptOfferedImage"));
    accept->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    accept->setToolTip(QStringLiteral(
        "Take every remaining offered selection of this image (Ctrl+Enter, also in the "
        "run's questions); stops where there is no offer or the sample moved."));
    // Outside a run there is nothing to accept, so the action and its shortcuts do nothing then.
    connect(accept, &QAction::triggered, this, [this] {
        if (run_->running()) offering_->acceptImage();
    });
    // The same two beside the map's prompts, for whoever works with the mouse.
    QToolBar* runBar = addToolBar(QStringLiteral("Offers"));
    runBar->setObjectName(QStringLiteral("OffersToolBar"));
    runBar->addAction(offerPrevious_);
    runBar->addAction(accept);
    offerPrevious_->setToolTip(
        QStringLiteral("Draw the previous image's line or box in place after each prompt: "
                       "Enter takes it, a drag draws a new one."));
    // Turning offers off withdraws an offer that is already drawn.
    connect(offerPrevious_, &QAction::toggled, this, [this](bool on) {
        if (!on && offering_) offering_->withdrawOffer();
    });

    // How the maps spread their colours; remembered, never part of a session.
    QMenu* colours = view->addMenu(QStringLiteral("&Colour Range"));
    colours->setObjectName(QStringLiteral("ColourRangeMenu"));
    auto* ranges = new QActionGroup(this);
    // The second names are the keys the choices are remembered under; the order must match
    // ColourRange, because Display::colourRange reads the position.
    const std::pair<const char*, const char*> kRanges[] = {
        {"Auto", "ColourRangeAuto"},
        {"From Zero", "ColourRangeFromZero"},
        {"Data Range", "ColourRangeDataRange"},
    };
    for (std::size_t i = 0; i < colourRanges_.size(); ++i) {
        QAction* range = colours->addAction(QString::fromLatin1(kRanges[i].first));
        range->setObjectName(QString::fromLatin1(kRanges[i].second));
        range->setCheckable(true);
        ranges->addAction(range);
        colourRanges_[i] = range;
    }
    // Auto starts checked, and the exclusive QActionGroup then keeps one range checked.
    colourRanges_[static_cast<int>(ColourRange::Auto)]->setChecked(true);
    colours->setToolTipsVisible(true);
    colourRanges_[0]->setToolTip(
        QStringLiteral("From Zero when at least half the heights lie above zero, else the "
                       "Data Range."));
    colourRanges_[1]->setToolTip(
        QStringLiteral("From the stage's lowest to its highest height; heights at or below "
                       "zero black."));
    colourRanges_[2]->setToolTip(
        QStringLiteral("From the 0.5th to the 99.5th percentile of the heights, so a spike or "
                       "a clipped scan line does not squeeze the rest; heights beyond take the "
                       "end colours."));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help"));
    QAction* guide = help->addAction(QStringLiteral("Quick Guide"), this, [this] {
        // Made on first use as a child of the window, so later calls show and raise the same
        // guide.
        if (!quickGuide_) quickGuide_ = new QuickGuide(this);
        quickGuide_->show();
        quickGuide_->raise();
    });
    guide->setObjectName(QStringLiteral("QuickGuideAction"));
    guide->setShortcut(QKeySequence::HelpContents);
    help->addAction(QStringLiteral("About Tower Analysis"), this, [this] { showAbout(); })
        ->setObjectName(QStringLiteral("AboutAction"));

    // F10 opens the menu bar at its first menu, as on most desktops.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(menuBar()->actions().first()); });
}

// Rebuilt from scratch each time; each entry loads its path through chooseInputFile, which still
// refuses during a run.
void ImageFlattening::showRecentSeries() {
    recentMenu_->clear();
    for (const QString& path : remembered_.recentSeries) {
        recentMenu_->addAction(path, this, [this, path] { chooseInputFile(path); });
    }
    // Disabled when the list is empty or a run is going, so it must be refreshed again when a run
    // ends.
    recentMenu_->setEnabled(!remembered_.recentSeries.isEmpty() && !running());
}

void ImageFlattening::showRecentResults() {
    recentResultsMenu_->clear();
    for (const QString& path : remembered_.recentResults) {
        // true makes continueResultsFile insist on an existing, non-empty results file with its
        // session file beside it.
        recentResultsMenu_->addAction(path, this,
                                      [this, path] { continueResultsFile(path, true); });
    }
    recentResultsMenu_->setEnabled(!remembered_.recentResults.isEmpty() && !running());
}

void ImageFlattening::showAbout() {
    QMessageBox::about(
        this, QStringLiteral("About Tower Analysis"),
        QStringLiteral("<b>Tower Analysis</b> %1<p>Follows a raised feature through a numbered "
                       "series of AFM height images: levels each image, measures the tower's "
                       "volume, heights, footprint and the roughness around it, and appends "
                       "one row per image to a results table.")
            .arg(QStringLiteral(TOWER_VERSION)));
}

// Takes ownership of the settings store and applies what it holds; returns true only when a saved
// geometry was restored, so the caller can place the window itself otherwise.
bool ImageFlattening::useSettings(std::unique_ptr<QSettings> settings) {
    settings_ = std::move(settings);
    remembered_ = ReadWindowChoices(*settings_);
    if (remembered_.layout) {
        (*remembered_.layout == HeaderLayout::PicoScan419 ? option1419_ : option250_)
            ->setChecked(true);
    }
    // Only the step is remembered; start and end come from each loaded series.
    if (remembered_.step) indexStep_->setText(*remembered_.step);
    for (const auto& [name, ticked] : remembered_.view) {
        // View check boxes are found by object name; a stored name without a matching box is
        // skipped.
        auto* box = findChild<QGroupBox*>(QStringLiteral("View"))->findChild<QCheckBox*>(name);
        if (box) box->setChecked(ticked);
    }
    for (QAction* action : std::array<QAction*, 4>{offerPrevious_, colourRanges_[0],
                                                   colourRanges_[1], colourRanges_[2]}) {
        // A stored false is applied only to the offer toggle; a colour range is set only when it
        // was the checked one, since checking it in the exclusive group already unchecks the
        // others.
        if (const auto kept = remembered_.view.find(action->objectName());
            kept != remembered_.view.end() && (kept->second || action == offerPrevious_))
            action->setChecked(kept->second);
    }
    if (remembered_.chartColumns) results_->setChartColumns(*remembered_.chartColumns);
    showRecentSeries();
    showRecentResults();
    // Geometry first, then the saved state, which puts back the results dock and the toolbar.
    const bool placed = !remembered_.geometry.isEmpty() && restoreGeometry(remembered_.geometry);
    if (!remembered_.dockState.isEmpty()) restoreState(remembered_.dockState);
    return placed;
}

// Writes what the window would restore at its next start.
void ImageFlattening::rememberChoices() {
    // Nothing is written before useSettings has supplied a store.
    if (!settings_) return;
    remembered_.layout = boxes_->layout();
    remembered_.step = indexStep_->text();
    // Each View box is stored under its object name, in the same map as the offer toggle and the
    // three colour ranges, which useSettings reads back.
    for (QCheckBox* box : findChild<QGroupBox*>(QStringLiteral("View"))->findChildren<QCheckBox*>())
        remembered_.view[box->objectName()] = box->isChecked();
    remembered_.view[offerPrevious_->objectName()] = offerPrevious_->isChecked();
    for (QAction* range : colourRanges_) remembered_.view[range->objectName()] = range->isChecked();
    remembered_.geometry = saveGeometry();
    remembered_.dockState = saveState();
    remembered_.chartColumns = results_->chartColumns();
    WriteWindowChoices(*settings_, remembered_);
}

bool ImageFlattening::running() const {
    // False until the constructor has made run_, so calls made during construction, such as the
    // recent menus in buildMenu, see no run.
    return run_ && run_->running();
}

void ImageFlattening::lockForRun(bool locked) {
    // Widgets and actions are told apart with qobject_cast; the recent menus are QMenu widgets and
    // take the first branch.
    for (QObject* choice : fileChoices_) {
        if (auto* widget = qobject_cast<QWidget*>(choice))
            widget->setEnabled(!locked);
        else if (auto* action = qobject_cast<QAction*>(choice))
            action->setEnabled(!locked);
    }
    // On unlock the blanket enable above is corrected, so empty recent menus go back to disabled.
    if (!locked) {
        showRecentSeries();
        showRecentResults();
    }
    // Made read-only rather than disabled, so the values stay readable while the run uses them.
    for (QLineEdit* box : {imageResolution_, indexStart_, indexEnd_, indexStep_})
        box->setReadOnly(locked);
    // Read once as the run starts; the other switches and the header layout
    // are read at their step of every image and stay free.
    switches_.at(static_cast<int>(Switch::AlignScanLines))->setEnabled(!locked);
    // Shown only during a run, next to the pointer readout.
    runLockNote_->setVisible(locked);
}

bool ImageFlattening::refusedDuringRun(const QString& what) {
    // Nothing is refused outside a run; during one, the status bar says what waits, and the caller
    // returns without a dialog.
    if (!running()) return false;
    statusBar()->showMessage(what + QStringLiteral(" waits until the run ends."));
    return true;
}

GetFiles* ImageFlattening::conversionWindow() const {
    return conversionWindow_.data();
}

void ImageFlattening::showError(const QString& title, const QString& message) {
    QMessageBox::critical(this, title, message);
}

void ImageFlattening::loadData() {
    if (refusedDuringRun(QStringLiteral("Load File"))) return;
    // The dialog opens in the folder of the last chosen series.
    dialogs_->startIn(remembered_.inputFolder);
    const auto path = dialogs_->openFile(this, QStringLiteral("Load File"), kDataFilter);
    if (!path) return;  // cancelled: nothing changes
    chooseInputFile(*path);
}

// Checks the name and settles the results-file question before changing any state, so a refusal or
// cancel leaves the old series in place; returns whether the series was taken.
bool ImageFlattening::chooseInputFile(const QString& path) {
    if (refusedDuringRun(QStringLiteral("Load File"))) return false;
    if (const auto problem = CheckSeriesFileName(path)) {
        showError(QStringLiteral("Load File"), *problem);
        return false;
    }
    if (!settleOtherSeries(path)) return false;
    inputFile_->setText(path);
    state_.InputFile = path.toStdString();
    // The base name and extension split from the path build every image's file name and the hints.
    state_.input = SplitInputFileName(state_.InputFile);
    fillSettingsFrom(path);
    remembered_.inputFolder = QFileInfo(path).absolutePath();
    // Absolute, so that the entry names the same file from any folder.
    remembered_.recentSeries =
        WithRecent(remembered_.recentSeries, QFileInfo(path).absoluteFilePath());
    showRecentSeries();
    // Saved at once, so the folder and the list persist even without a normal close.
    rememberChoices();
    return true;
}

void ImageFlattening::fillSettingsFrom(const QString& path) {
    QStringList found;
    try {
        // The currently chosen layout is passed along; whatever facts come back overwrite the
        // matching boxes and are listed in the hint.
        const ImageFileFacts facts = DetectImageFile(path.toStdString(), boxes_->layout());
        if (facts.layout) {
            (*facts.layout == HeaderLayout::PicoScan419 ? option1419_ : option250_)
                ->setChecked(true);
            found
                << (*facts.layout == HeaderLayout::PicoScan419 ? option1419_ : option250_)->text();
        }
        if (facts.resolution) {
            imageResolution_->setText(QString::number(*facts.resolution));
            found << QStringLiteral("%1 x %1").arg(*facts.resolution);
        }
    } catch (const Error&) {
        // An unreadable file is reported by the run that reads it.
    }
    // The index is the three characters before the extension.
    const QString index = path.right(7).left(3);
    if (index.size() == 3 && std::all_of(index.begin(), index.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        })) {
        // For example, a first of 3 and a last of 7 give a count of 5 and the word "images".
        const IndexRange range = ContiguousIndexRange(state_.input.InputBaseName,
                                                      state_.input.InputExtension, index.toInt());
        indexStart_->setText(QString::fromStdString(ImageIndexText(range.first)));
        indexEnd_->setText(QString::fromStdString(ImageIndexText(range.last)));
        const int count = range.last - range.first + 1;
        found << QStringLiteral("%1 image%2 (%3 to %4)")
                     .arg(count)
                     .arg(count == 1 ? "" : "s")
                     .arg(indexStart_->text(), indexEnd_->text());
    }
    // With nothing found the hint stands alone; otherwise a "Found …. " sentence listing the
    // layout, size and range comes before it.
    showNextStep(found.isEmpty()
                     ? QString()
                     : QStringLiteral("Found ") + found.join(", ") + QStringLiteral(". "));
}

// Picks the user's next step from the state, in order: a series, then a results file, then Start
// Fitting; before is put in front unchanged.
void ImageFlattening::showNextStep(const QString& before) {
    QString next;
    if (state_.input.InputBaseName.empty()) {
        next = QStringLiteral("Choose the input series with Load File (Ctrl+O).");
    } else if (state_.ResultsFileName.empty()) {
        next = QStringLiteral("Choose the results file with Save As (Ctrl+S).");
    } else {
        // "img000…img002": the first and the last image of the range.
        const QString stem =
            QFileInfo(QString::fromStdString(state_.input.InputBaseName)).fileName();
        // The stem is only the file name part of the base name, which keeps the hint short for
        // deep folders.
        const QString first = stem + indexStart_->text(), last = stem + indexEnd_->text();
        next = QStringLiteral("Press Start Fitting (F5) to analyse %1.")
                   .arg(first == last ? first : first + QStringLiteral("…") + last);
    }
    statusBar()->showMessage(before + next);
}

// Returns false only when images are missing and the user did not choose Skip missing; every other
// case lets the run start and report its own problems.
bool ImageFlattening::confirmMissingFiles() {
    // Without a series or a results file the run refuses by itself.
    if (state_.input.InputBaseName.empty() || state_.ResultsFileName.empty()) return true;
    RunParameters p;
    try {
        p = RunParameters::Read(boxes_->settingsText());
    } catch (const Error&) {
        return true;  // the run reports bad settings itself
    }
    if (p.validate()) return true;
    // Asks for the images from p.first to p.last by p.step whose files are absent.
    const std::vector<std::string> missing = MissingImageFiles(
        state_.input.InputBaseName, state_.input.InputExtension, p.first, p.last, p.step);
    if (missing.empty()) return true;
    QMessageBox box(QMessageBox::Question, kWindowCaption,
                    QString::fromStdString(MissingFilesText(missing)), QMessageBox::NoButton, this);
    QPushButton* skip = box.addButton(QStringLiteral("Skip missing"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Stop"), QMessageBox::RejectRole);
    box.setDefaultButton(skip);
    box.exec();
    // Stored for Prompting::ask, which then answers the skip question for a missing image without
    // asking.
    skipMissing_ = box.clickedButton() == skip;
    return skipMissing_;
}

void ImageFlattening::saveAs() {
    if (refusedDuringRun(QStringLiteral("Save As"))) return;
    dialogs_->startIn(remembered_.resultsFolder);
    const auto path = dialogs_->saveFile(this, QStringLiteral("Save As"), kDataFilter);
    if (!path) return;  // cancelled: neither the name nor any file changes
    chooseResultsFile(*path);
}

// The header is written first, so a failed write leaves the window's results file, record and
// reference values as they were.
bool ImageFlattening::chooseResultsFile(const QString& path) {
    if (refusedDuringRun(QStringLiteral("Save As"))) return false;
    try {
        WriteResultsHeader(path.toStdString());
    } catch (const std::exception& e) {
        showError(QStringLiteral("Save As"), QString::fromUtf8(e.what()));
        return false;
    }
    takeResultsFile(path);
    recorder_->startNewRecord();  // the file starts again, and so does its record
    state_.reference = {};        // and its first run sets image 0's values again
    rememberResultsFile(path);
    return true;
}

void ImageFlattening::continueResults() {
    if (refusedDuringRun(QStringLiteral("Continue Results"))) return;
    dialogs_->startIn(remembered_.resultsFolder);
    const auto path = dialogs_->openFile(this, QStringLiteral("Continue Results"), kDataFilter);
    if (!path) return;  // cancelled: nothing changes
    continueResultsFile(*path, true);
}

// With needsRecord, the file must exist, be a results file, be non-empty and have its session
// beside it; each check throws, and the catch below shows the error so that nothing is taken.
bool ImageFlattening::continueResultsFile(const QString& path, bool needsRecord) {
    if (refusedDuringRun(QStringLiteral("Continuing a results file"))) return false;
    const std::string file = path.toStdString();
    const std::string sessionPath = SessionFileNameFor(file);
    // Checked before continuing, so that only a record that existed beforehand is resumed below.
    const bool recorded = std::filesystem::exists(sessionPath);
    try {
        if (needsRecord) {
            // Nothing is written into a file that is not a results file, nor
            // into one that has no record to go on from.
            if (!std::filesystem::is_regular_file(file))
                throw Error(file + " is not a results file that exists");
            CheckOwnKind(file, file, {FileKind::Results});
            if (std::filesystem::file_size(file) == 0)
                throw Error(file + " is empty: it holds no results header");
            if (!recorded)
                throw Error(file + " has no session beside it (" + sessionPath +
                            "), so the window cannot tell how its rows were made; choose a "
                            "results file with Save As to start a new one");
        }
        ContinueResultsFile(file);
        // Its record goes on too: a run appends to the session beside it.
        recorder_->continueRecord(file);
    } catch (const std::exception& e) {
        showError(QStringLiteral("Continue Results"), QString::fromUtf8(e.what()));
        return false;
    }
    takeResultsFile(path);
    state_.reference = {};
    // Resumed only after the file is taken, because resumeRecord calls chooseInputFile, which
    // checks against the current results file.
    if (recorded && !recorder_->record().runs.empty()) resumeRecord(sessionPath);
    rememberResultsFile(path);
    return true;
}

void ImageFlattening::rememberResultsFile(const QString& path) {
    // The same bookkeeping as for a series: the folder, the absolute path at the head of the
    // recent list, the menu and the stored settings.
    remembered_.resultsFolder = QFileInfo(path).absolutePath();
    remembered_.recentResults =
        WithRecent(remembered_.recentResults, QFileInfo(path).absoluteFilePath());
    showRecentResults();
    rememberChoices();
}

// Sets the window back to how the record's last run left it, so Start Fitting carries on from
// there; the caller makes sure the record has at least one run.
void ImageFlattening::resumeRecord(const std::string& sessionPath) {
    const Session& record = recorder_->record();
    const SessionRun& last = record.runs.back();
    // The series of the last run, with the range its neighbours give.
    chooseInputFile(QString::fromStdString(PathFromSession(last.input, sessionPath)));
    // The settings as they stood when the record's last image read them.
    StageSwitches switches = last.settings.switches;
    HeaderLayout layout = last.settings.layout;
    // For example, run settings with PreTilted false and an image that set it true make it true
    // from that image on; an image without a value leaves a switch as it was, and the last layout
    // an image gave wins.
    for (const SessionImage& image : last.images) {
        // Switches an image changed hold from there on.
        for (auto field : {&StageSwitches::PreTiltedYesNo, &StageSwitches::PreFlattenYesNo,
                           &StageSwitches::SaveTiltedData, &StageSwitches::SaveFlattenData})
            if (image.settings.*field) switches.*field = image.settings.*field;
        if (image.layout) layout = *image.layout;
    }
    (layout == HeaderLayout::PicoScan419 ? option1419_ : option250_)->setChecked(true);
    const std::pair<Switch, std::optional<bool>> ticks[] = {
        {Switch::PreTiltedYesNo, switches.PreTiltedYesNo},
        {Switch::PreFlattenYesNo, switches.PreFlattenYesNo},
        {Switch::SaveTiltedData, switches.SaveTiltedData},
        {Switch::SaveFlattenData, switches.SaveFlattenData},
        {Switch::AlignScanLines, last.settings.alignRows}};
    // A switch that was never set comes back unticked.
    for (const auto& [which, ticked] : ticks)
        switches_.at(static_cast<int>(which))->setChecked(ticked.value_or(false));
    imageResolution_->setText(QString::fromStdString(last.settings.text.ImageResolution));
    // Resolution and step come from the last run's texts; the start is set below, and the end
    // stays as chooseInputFile found it.
    indexStep_->setText(QString::fromStdString(last.settings.text.IndexStep));

    // From the index after the last image the record finished; To stays at
    // the series' last.
    std::optional<double> lastIndex;
    // The last run that has images gives the index, so a final run that wrote nothing does not
    // move the start back.
    for (const SessionRun& run : record.runs)
        if (!run.images.empty()) lastIndex = run.images.back().index;
    QString after;
    if (lastIndex) {
        double step = 1;
        try {
            step = RunParameters::Read(last.settings.text).step;
        } catch (const Error&) {
        }
        // An unreadable or zero step counts as 1: after image 12 a step of 2 starts at 14, and a
        // step of 0 starts at 13.
        if (step == 0) step = 1;
        indexStart_->setText(QString::fromStdString(ImageIndexText(*lastIndex + step)));
        after = QStringLiteral("Continuing %1 after image %2. ")
                    .arg(QFileInfo(outputFile_->text()).fileName(),
                         QString::fromStdString(ImageIndexText(*lastIndex)));
    }

    // What the earlier runs left, as the window held it then.
    const InheritedState left = StateLeftBy(record);
    // Only the RMS area, corner choice and reference values carry over from the earlier runs.
    state_.selection.RmsAreaWidth = left.RmsAreaWidth;
    state_.selection.RmsAreaHeight = left.RmsAreaHeight;
    state_.selection.CornerChoice = left.CornerChoice;
    state_.reference = left.reference;
    // The offers start from the selections the record kept last, so the next image is offered
    // those drags.
    offering_->continueWith(LastKeptSelections(record));
    showNextStep(after);
}

namespace {

// A series as one text: its base name and extension, from the absolute path.
QString SeriesOf(const QString& file) {
    // Joins base name and extension with a separator so that two series compare as one string; the
    // absolute path makes relative and absolute spellings of one file equal.
    const InputSeries series = SplitInputFileName(QFileInfo(file).absoluteFilePath().toStdString());
    return QString::fromStdString(series.InputBaseName + "###" + series.InputExtension);
}

}  // namespace

// False when no series is loaded; otherwise tells whether path lies on the loaded series.
bool ImageFlattening::onSeriesOf(const QString& path) const {
    return !state_.InputFile.empty() &&
           SeriesOf(QString::fromStdString(state_.InputFile)) == SeriesOf(path);
}

// Returns true when loading path may go on: no results file, no readable record, no run that wrote
// a row, the same series, Append, or a new results file that was chosen successfully.
bool ImageFlattening::settleOtherSeries(const QString& path) {
    if (state_.ResultsFileName.empty()) return true;
    const std::string sessionPath = SessionFileNameFor(state_.ResultsFileName);
    std::optional<std::string> rowsInput;  // the input of the last run that wrote a row
    try {
        if (std::filesystem::exists(sessionPath)) {
            // Later runs overwrite earlier ones in rowsInput, so the loop ends with the last run
            // that wrote a non-skipped image.
            const Session record = ReadSession(sessionPath);
            // The last run that wrote a row names the series of the rows.
            for (const SessionRun& run : record.runs)
                if (std::any_of(run.images.begin(), run.images.end(),
                                [](const SessionImage& image) { return !image.skip; }))
                    rowsInput = run.input;
        }
    } catch (const std::exception&) {
        return true;  // an unreadable record is reported when it is continued
    }
    if (!rowsInput) return true;
    const QString rows = SeriesOf(QString::fromStdString(PathFromSession(*rowsInput, sessionPath)));
    const QString chosen = SeriesOf(path);
    if (rows == chosen) return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Load File"),
                    QStringLiteral("The results file %1 holds rows of the series %2.\n\n"
                                   "Append the rows of %3 to it, choose a new results file "
                                   "for %3, or cancel loading?")
                        .arg(outputFile_->text(), rows, chosen),
                    QMessageBox::NoButton, this);
    QPushButton* append = box.addButton(QStringLiteral("Append"), QMessageBox::AcceptRole);
    QPushButton* fresh =
        box.addButton(QStringLiteral("New Results File…"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // New Results File is the default and Cancel the Escape button, so Enter does not append to a
    // file that holds another series.
    box.setDefaultButton(fresh);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == append) return true;
    if (box.clickedButton() != fresh) return false;
    dialogs_->startIn(remembered_.resultsFolder);
    const auto file = dialogs_->saveFile(this, QStringLiteral("Save As"), kDataFilter);
    // Cancelling the save dialog, or a failed header write, cancels the load as well.
    return file && chooseResultsFile(*file);
}

// Shared by new and continued files: sets the box, the run's file name and the panel, then
// refreshes the hint.
void ImageFlattening::takeResultsFile(const QString& path) {
    outputFile_->setText(path);
    state_.ResultsFileName = path.toStdString();
    results_->setResultsFile(path);
    showNextStep();
}

// Runs the whole batch inside this call; control returns only when the run completes, stops, fails
// or is refused, with events pumped through the adapters meanwhile.
void ImageFlattening::startFitting() {
    // Guards against a second start from F5 or a click pumped during the run.
    if (run_->running()) return;
    // The map has N + 1 units a side, so that canvas units are grid indices.
    // Settings that do not make a run are left to the run to report.
    const CheckedSettings settings = CheckRunSettings(boxes_->settingsText());
    // The canvas is resized only when the settings pass the check, so a refused run keeps the old
    // canvas.
    if (!settings.refusal) {
        const int side = MapCanvasSide(settings.parameters.N);
        if (inputImage_->canvasWidth() != side) inputImage_->resizeCanvas(side, side);
    }
    // Reset before asking, so the previous run's answer never carries over.
    skipMissing_ = false;
    if (!confirmMissingFiles()) return;
    stopRequested_ = false;
    runWarnings_.clear();
    rowWarnings_.clear();
    startFitting_->setEnabled(false);
    inputImage_->setFocus();
    // Unlocks on every way out, including an exception thrown by run(); the lock is taken right
    // after, so lock and unlock always pair.
    struct Locked {
        ImageFlattening& w;
        ~Locked() { w.lockForRun(false); }
    } locked{*this};
    lockForRun(true);
    // Blocks until the run ends; the outcome is kept in lastOutcome_.
    lastOutcome_ = run_->run();
    startFitting_->setEnabled(true);
    results_->refresh();
    // Warnings are counted over the whole run: two give "Done. ⚠ 2 warnings: a; b".
    switch (lastOutcome_->end) {
        case RunEnd::Completed:
            statusBar()->showMessage(
                runWarnings_.isEmpty()
                    ? QStringLiteral("Done.")
                    : QStringLiteral("Done. ⚠ %1 warning%2: %3")
                          .arg(runWarnings_.size())
                          .arg(runWarnings_.size() == 1 ? "" : "s")
                          .arg(runWarnings_.join(QStringLiteral("; "))));
            break;
        case RunEnd::Stopped:
            statusBar()->showMessage(QStringLiteral("Stopped."));
            break;
        // Failed and Refused both show the run's message, in the status bar and in an error box.
        case RunEnd::Failed:
        case RunEnd::Refused:
            statusBar()->showMessage(QString::fromStdString(lastOutcome_->message));
            showError(kWindowCaption, QString::fromStdString(lastOutcome_->message));
            break;
    }
}

// Feeds mouse events from the map or from the offering prompter into the shared selection, and
// wakes a pending wait once the button is up.
void ImageFlattening::mouseOnMap(int kind, QPointF p) {
    SelectionState& s = state_.selection;
    const float x = static_cast<float>(p.x()), y = static_cast<float>(p.y());
    switch (static_cast<MapWidget::Mouse>(kind)) {
        case MapWidget::Mouse::Down:
            // The offering prompter learns of the press before the selection state changes.
            offering_->mousePressed();
            SelectionMouseDown(s, inputImage_->overlays(), x, y);
            break;
        case MapWidget::Mouse::Move:
            SelectionMouseMove(s, inputImage_->overlays(), x, y);
            break;
        case MapWidget::Mouse::Up:
            SelectionMouseUp(s, inputImage_->canvas(), inputImage_->overlays());
            break;
    }
    // Quits only when a wait is pending; otherwise MouseReleased just stays set for the run's next
    // look.
    if (s.MouseReleased && waitLoop_) waitLoop_->quit();
}

void ImageFlattening::openConversionWindow() {
    // A visible conversion window is brought to the front instead of opening a second one.
    if (conversionWindow_ && conversionWindow_->isVisible()) {
        conversionWindow_->raise();
        conversionWindow_->activateWindow();
        return;
    }
    // A window of its own, not a child: closing the main window (or Stop
    // Fitting) leaves it open and its conversion running.
    conversionWindow_ = new GetFiles(*dialogs_, nullptr);
    conversionWindow_->show();
}

// Answering ShortcutOverride with ignore and true lets the window's Backspace shortcut fire
// instead of the line edit claiming it, and swallowing the KeyPress leaves the text unchanged.
bool ImageFlattening::eventFilter(QObject* watched, QEvent* event) {
    // During a run Backspace takes back a selection wherever the focus is:
    // a text box neither claims the key from the window's shortcut nor
    // edits its text with it.
    const bool backspace = (event->type() == QEvent::ShortcutOverride ||
                            event->type() == QEvent::KeyPress) &&
                           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace;
    // Applies only during a run and only to line edits; outside a run Backspace edits text as
    // usual.
    if (backspace && run_->running() && qobject_cast<QLineEdit*>(watched)) {
        event->ignore();
        return true;
    }
    // All other events pass through unchanged.
    return QMainWindow::eventFilter(watched, event);
}

// Choices are saved first, on every close, including one from Stop Fitting.
void ImageFlattening::closeEvent(QCloseEvent* event) {
    rememberChoices();
    // A run in progress ends at its next event-processing point, without a
    // row for the image under way.
    if (run_->running()) {
        stopRequested_ = true;
        if (waitLoop_) waitLoop_->quit();
    }
    // The close is always accepted; a run in progress unwinds at its next pump with RunStopped.
    event->accept();
}

}  // namespace tower
