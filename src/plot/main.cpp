// tower-plot: the trend chart of a results file, without a window.
//   tower-plot RESULTS.dat --out FILE.svg|FILE.png [--columns NAME,...] [--size WxH]
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <exception>

#include "chart/trend_chart.h"
#include "core/error.h"
#include "io/atomic_file.h"
#include "io/results_table.h"

namespace {

// Accepts exactly one lowercase x between two integers. With any other number of parts both ok
// flags stay false, so "800", "800X500" and "800x500x2" are all rejected.
QSize ParseSize(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
    const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
    if (!okW || !okH || w < 100 || h < 100 || w > 10000 || h > 10000) {
        throw tower::Error("--size: expected WIDTHxHEIGHT, each 100 to 10000, got \"" +
                           text.toStdString() + "\"");
    }
    return {w, h};
}

}  // namespace

int main(int argc, char* argv[]) {
    tower::RemoveTemporariesOnSignals();
    // Draws off screen whether or not a display is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tower-plot"));
    QApplication::setApplicationVersion(QStringLiteral(TOWER_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Draws chosen columns of a Tower Analysis results file against the image index, as a "
        "PNG picture or an SVG drawing (chosen by the ending of the output name). A missing "
        "value leaves a gap in its line."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("RESULTS"),
                                 QStringLiteral("The results file, e.g. results.dat."));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("The picture to write: FILE.svg or FILE.png."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption columns(
        QStringLiteral("columns"),
        QStringLiteral("Comma-separated header names to draw (default "
                       "%_Vol_Increase,%_Height_Increase)."),
        QStringLiteral("NAME,..."));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Picture size in pixels (default 800x500)."),
                                  QStringLiteral("WxH"));
    parser.addOption(out);
    parser.addOption(columns);
    parser.addOption(size);
    // process handles --help, --version and unknown options itself and exits, so none of them
    // reaches the try block.
    parser.process(app);

    try {
        const QStringList inputs = parser.positionalArguments();
        // The command line is checked before the results file is read, so a wrong call fails
        // without touching the file.
        if (inputs.size() != 1) throw tower::Error("give exactly one results file");
        if (!parser.isSet(out)) throw tower::Error("--out FILE.svg|FILE.png is missing");
        const QString outPath = parser.value(out);
        // Only these two endings, in any letter case, are accepted.
        if (!outPath.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) &&
            !outPath.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
            throw tower::Error("--out: the name must end in .svg or .png");
        }
        const tower::ResultsTable table = tower::ReadResultsTable(inputs.first().toStdString());
        QStringList chosen = tower::DefaultTrendColumns();
        if (parser.isSet(columns)) {
            chosen.clear();
            // Each name is trimmed, so "A, B" works. An empty item, such as one left by a trailing
            // comma, is kept and must then match a column too.
            for (const QString& name : parser.value(columns).split(QLatin1Char(',')))
                chosen << name.trimmed();
        }
        for (const QString& name : chosen) {
            // Every chosen name is checked before any drawing. The first unknown name stops the
            // run and lists the file's own columns.
            if (!table.columnIndex(name.toStdString())) {
                QStringList known;
                for (const auto& c : table.columns) known << QString::fromStdString(c);
                throw tower::Error("no column \"" + name.toStdString() + "\" in " +
                                   inputs.first().toStdString() +
                                   "; its columns: " + known.join(QStringLiteral(", ")).toStdString());
            }
        }
        // Without --size the picture is 800 x 500 pixels.
        const QSize pictureSize = parser.isSet(size) ? ParseSize(parser.value(size)) : QSize(800, 500);
        tower::SaveTrendChart(table, chosen, outPath, pictureSize, inputs.first().toStdString());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tower-plot: %s\n", e.what());
        return 1;
    }
}
