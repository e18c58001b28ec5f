#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/batch_run.h"
#include "app/main_window_state.h"
#include "app/session_recorder.h"
#include "gui/file_dialogs.h"
#include "gui/window_settings.h"

class QCheckBox;
class QDockWidget;
class QEventLoop;
class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QSettings;
class QPushButton;
class QRadioButton;

namespace tower {

class CanvasWidget;
class GetFiles;
class OfferingPrompter;
class QuickGuide;
class PointerReadout;
class ResultsPanel;
class LabelText;
class MapWidget;

// "Tower Analysis", the main window: every setting of a run, the height map
// with its colour scale, the four profile graphs, and the buttons that start
// and stop a run. It is the run's prompter (message boxes, waits in a nested
// event loop that sleeps until something happens), display (captions,
// canvases) and settings source.
class ImageFlattening final : public QMainWindow {
public:
    // `dialogs` chooses files; the platform's dialogs when none is given.
    explicit ImageFlattening(std::unique_ptr<FileDialogs> dialogs = nullptr,
                             QWidget* parent = nullptr);
    ~ImageFlattening() override;

    // The handlers of "Load File" and "Save As" with the path already chosen
    // (the start arguments use them). False, with a message shown, when the
    // path is refused or the results file cannot be written.
    bool chooseInputFile(const QString& path);
    bool chooseResultsFile(const QString& path);
    // Takes `path` as the results file without emptying it: rows already
    // there stay and the next run appends (a missing file gets its header).
    // With the session beside it, the window goes on where its record ends:
    // the series and settings of its last run, From at the index after its
    // last image and To at the series' last, the roughness area, corner and
    // image 0's values the earlier runs left, and the last image's
    // selections offered. `needsRecord` (File › Continue Results) refuses a
    // file without that session or without the results header.
    bool continueResultsFile(const QString& path, bool needsRecord = false);
    // True when `path` is a file of the series the window has chosen.
    bool onSeriesOf(const QString& path) const;

    // Remembers the window's choices in `settings` from now on (folders,
    // recent series, header layout, step, View switches, geometry) and
    // restores what it holds. True when it held a window geometry. Without
    // it the window starts from its defaults and remembers nothing.
    bool useSettings(std::unique_ptr<QSettings> settings);

    // The "Start Fitting" click: runs the whole index range and returns when
    // the run has ended.
    void startFitting();
    bool running() const;
    const std::optional<RunOutcome>& lastOutcome() const { return lastOutcome_; }

    const MainWindowState& state() const { return state_; }
    MapWidget& inputImage() const { return *inputImage_; }
    ResultsPanel& resultsPanel() const { return *results_; }
    PointerReadout& pointerReadout() const { return *readout_; }
    // Offering and taking back selections (Enter and Backspace go here).
    OfferingPrompter& offering() const { return *offering_; }
    // The conversion window while it is open.
    GetFiles* conversionWindow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The run's seams on the window.
    class Prompting;  // asks and waits: message boxes, a nested event loop
    class Display;    // the map, the graphs, the captions
    class Boxes;      // the settings as the boxes and switches hold them
    class Warnings;   // the warnings about the rows, as they are written

    void buildControls();
    void buildMenu();
    void loadData();
    void saveAs();
    void continueResults();
    // Takes the series, settings and state the results file's record ends with.
    void resumeRecord(const std::string& sessionPath);
    // Before `path` becomes the series: when the results file holds rows of
    // another series, asks whether to append, choose a new results file or
    // cancel. False when loading stops.
    bool settleOtherSeries(const QString& path);
    void rememberResultsFile(const QString& path);
    void openConversionWindow();
    void rememberChoices();
    void showRecentSeries();
    void showRecentResults();
    void showAbout();
    void mouseOnMap(int kind, QPointF canvasPoint);
    // Fills resolution, header layout and index range from the chosen file
    // and its neighbours, where they tell.
    void fillSettingsFrom(const QString& path);
    // The status bar says what to do next (choose a series, a results file,
    // or start), after `before`.
    void showNextStep(const QString& before = QString());
    // False when files of the range are missing and the user stops; "Skip
    // missing" lets the run skip them.
    bool confirmMissingFiles();
    void showError(const QString& title, const QString& message);
    // Makes `path` the run's results file: its box, the state and the panel.
    void takeResultsFile(const QString& path);
    // During a run the files and the settings it read at its start stay as
    // they are: their controls are locked and the status bar says why.
    void lockForRun(bool locked);
    // False, with the reason in the status bar, while a run is in progress.
    bool refusedDuringRun(const QString& what);

    std::unique_ptr<FileDialogs> dialogs_;
    MainWindowState state_;

    QLineEdit* inputFile_ = nullptr;
    QLineEdit* outputFile_ = nullptr;
    QLineEdit* indexStart_ = nullptr;
    QLineEdit* indexEnd_ = nullptr;
    QLineEdit* indexStep_ = nullptr;
    QLineEdit* imageResolution_ = nullptr;
    QRadioButton* option1419_ = nullptr;
    QRadioButton* option250_ = nullptr;
    std::array<QCheckBox*, 14> switches_{};  // indexed by Switch
    MapWidget* inputImage_ = nullptr;
    CanvasWidget* contrast_ = nullptr;
    std::array<CanvasWidget*, 4> graphs_{};  // VerticalGraph1, 2, HorizontalGraph1, 2
    QLabel* contrastMax_ = nullptr;
    QLabel* contrastMin_ = nullptr;
    QLabel* loopIndicator_ = nullptr;
    QLabel* lastImage_ = nullptr;
    QPushButton* startFitting_ = nullptr;
    // Whatever chooses the series or the results file (Load File, Save As,
    // Recent Series and any later such choice): buttons, menu entries and
    // submenus, all disabled during a run by lockForRun.
    std::vector<QObject*> fileChoices_;
    QLabel* runLockNote_ = nullptr;
    ResultsPanel* results_ = nullptr;
    QDockWidget* resultsDock_ = nullptr;
    PointerReadout* readout_ = nullptr;
    QAction* offerPrevious_ = nullptr;
    std::array<QAction*, 3> colourRanges_{};  // indexed by ColourRange
    // The warnings about the rows of the run under way: all of them, and
    // those of the last row written (shown with the prompts that follow it).
    QStringList runWarnings_;
    QStringList rowWarnings_;
    std::unique_ptr<OfferingPrompter> offering_;
    QMenu* recentMenu_ = nullptr;
    QMenu* recentResultsMenu_ = nullptr;
    std::unique_ptr<QSettings> settings_;
    WindowChoices remembered_;
    std::array<std::unique_ptr<LabelText>, 4> labels_;  // indexed by LabelId

    std::unique_ptr<Prompting> prompting_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<Boxes> boxes_;
    std::unique_ptr<Warnings> warnings_;
    std::unique_ptr<SessionRecorder> recorder_;  // writes the session of every run
    std::unique_ptr<BatchRun> run_;
    std::optional<RunOutcome> lastOutcome_;
    // Set when the window is closed during a run: the run ends at its next
    // event-processing point.
    bool stopRequested_ = false;
    // The user chose "Skip missing": images whose file is missing are skipped.
    bool skipMissing_ = false;
    // The wait for a mouse release while the run is in one.
    QEventLoop* waitLoop_ = nullptr;
    QPointer<GetFiles> conversionWindow_;
    QPointer<QuickGuide> quickGuide_;
};

}  // namespace tower
