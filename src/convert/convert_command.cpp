/*
 * Parses the words after "convert" into a ConversionRequest and a single file name, then runs the
 * conversion with a console host that prints each caption and never pauses. Each option takes its
 * value from the next word, and a word not starting with "--" is taken as the file.
 */
#include "convert/convert_command.h"

#include <exception>
#include <string_view>

#include "convert/conversion_run.h"
#include "core/error.h"

namespace tower {

namespace {

constexpr std::string_view kUsage =
    "Usage: tower-batch convert FILE.STP [--first 000] [--last 000] [--step 1]\n"
    "\n"
    "Converts a numbered series of .STP scans into ASCII exports (FILE.dat next to\n"
    "each FILE.STP) that the analysis reads with the \"PicoScan 4.19\" layout.\n"
    "FILE.STP is any file of the series: its name without the last seven\n"
    "characters (three index digits and \".STP\") is the series' base name.\n"
    "The indices run from --first to --last in steps of --step (negative to\n"
    "count down); indices 0 to 99 carry leading zeros in the file names.\n";

// Prints each caption as a progress line; nothing to wait for.
class ConsoleHost final : public ConversionHost {
public:
    explicit ConsoleHost(std::ostream& out) : out_(out) {}
    void setCaption(std::string_view text) override { out_ << text << '\n' << std::flush; }
    // Answering Yes without asking changes nothing, because the run goes on the same way after
    // either answer; with flattenTicked false it is not called at all.
    bool askYesNo(std::string_view, std::string_view) override { return true; }
    bool flattenTicked() const override { return false; }
    void processEvents() override {}

private:
    std::ostream& out_;
};

int UsageError(std::ostream& err, std::string_view message) {
    err << "tower-batch convert: " << message << " (see --help)\n";
    return 2;
}

}  // namespace

int RunConvertCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    ConversionRequest request;
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Words are checked in order, so an error in an earlier word wins over a later --help:
        // "--bogus --help" returns 2.
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        std::string* field = arg == "--first"  ? &request.indexStart
                             : arg == "--last" ? &request.indexEnd
                             : arg == "--step" ? &request.indexStep
                                               : nullptr;
        if (field != nullptr) {
            // Only an option given as the last word lacks a value. "--first --last 5" instead
            // takes "--last" as the first index's text and "5" as the file.
            if (i + 1 == args.size()) return UsageError(err, arg + " needs a value");
            *field = args[++i];
        } else if (arg.starts_with("--")) {
            return UsageError(err, "unknown option '" + arg + "'");
        } else if (file.empty()) {
            file = arg;
        } else {
            return UsageError(err, "more than one file given ('" + file + "', '" + arg + "')");
        }
    }
    if (file.empty()) return UsageError(err, "no .STP file given");

    // baseName and extension are derived inside the try, so a name that is too short ends with
    // exit code 1 and its message, the same as a failed file.
    try {
        request.baseName = ConversionBaseName(file);
        request.extension = ConversionExtension(file);
        ConsoleHost host(out);
        // The ConversionResult is not used, because progress was already printed caption by
        // caption.
        RunConversion(request, host);
    } catch (const std::exception& e) {
        err << "tower-batch convert: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace tower
