// tower-analysis: the Tower Analysis window.
//   tower-analysis [INPUT_FILE] [--results FILE]
// INPUT_FILE preselects one file of the input series as "Load File" would;
// --results chooses the results file as "Save As" would (its header is
// written at once).
#include <QApplication>
#include <QCommandLineParser>
#include <string_view>

#include "gui/main_window.h"

int main(int argc, char* argv[]) {
    // --help and --version answer without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "-?" || arg == "--help" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tower Analysis"));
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
        QStringLiteral("The results file; it is created (or emptied) with its header line."),
        QStringLiteral("FILE"));
    parser.addOption(results);
    parser.process(app);

    tower::ImageFlattening window;
    window.showMaximized();
    const QStringList inputs = parser.positionalArguments();
    if (inputs.size() > 1) parser.showHelp(1);
    if (!inputs.isEmpty()) window.chooseInputFile(inputs.first());
    if (parser.isSet(results)) window.chooseResultsFile(parser.value(results));
    return QApplication::exec();
}
