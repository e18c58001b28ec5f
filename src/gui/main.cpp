// tower-analysis: the Tower Analysis window.
//   tower-analysis [INPUT_FILE] [--results FILE]
// INPUT_FILE preselects one file of the input series as "Load File" would;
// --results names the results file: a new one gets its header at once, an
// existing one keeps its rows and the run appends to it, going on where the
// session beside it ends.
#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <memory>
#include <string_view>

#include "gui/main_window.h"
#include "io/atomic_file.h"

int main(int argc, char* argv[]) {
    tower::RemoveTemporariesOnSignals();
    // --help and --version answer without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "-?" || arg == "--help" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The program ends when its last window closes: the conversion window
    // may stay open after the main window.
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::setApplicationName(QStringLiteral("Tower Analysis"));
    QApplication::setOrganizationName(QStringLiteral("TowerAnalysis"));
    QApplication::setApplicationVersion(QStringLiteral(TOWER_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Measures the tower in a numbered series of AFM height images."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("INPUT_FILE"),
                                 QStringLiteral("One file of the input series, e.g. img000.dat."),
                                 QStringLiteral("[INPUT_FILE]"));
    const QCommandLineOption results(
        QStringLiteral("results"),
        QStringLiteral("The results file: a new one is created with its header line, an "
                       "existing one keeps its rows."),
        QStringLiteral("FILE"));
    parser.addOption(results);
    parser.process(app);

    tower::ImageFlattening window;
    // The place and size of the last start, or maximized the first time.
    if (window.useSettings(std::make_unique<QSettings>())) {
        window.show();
    } else {
        window.showMaximized();
    }
    const QStringList inputs = parser.positionalArguments();
    if (inputs.size() > 1) parser.showHelp(1);
    // The results file first: its record may name the series and where to go
    // on, which an INPUT_FILE of the same series keeps.
    if (parser.isSet(results)) window.continueResultsFile(parser.value(results));
    if (!inputs.isEmpty() && !window.onSeriesOf(inputs.first()))
        window.chooseInputFile(inputs.first());
    return QApplication::exec();
}
