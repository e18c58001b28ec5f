/*
 * Turns the window's typed fields into a base name, an extension and an index range. It then
 * drives one scan program object through load, the optional flatten pause, ASCII formatting and
 * save for each index, giving the host a caption and event processing between steps. Errors are
 * rethrown so that they name the failing file.
 */
#include "convert/conversion_run.h"

#include <cctype>
#include <cstdint>
#include <exception>
#include <utility>

#include "core/error.h"
#include "core/leading_number.h"
#include "core/number_text.h"
#include "core/rounding.h"
#include "core/series_name.h"

namespace tower {

std::string ConversionBaseName(std::string_view chosenPath) {
    auto name = SplitSeriesName(chosenPath);
    if (!name) {
        throw Error("The file name '" + std::string(chosenPath) +
                    "' is too short: it must end with a three-digit index and \".STP\"");
    }
    return std::move(name->base);
}

std::string ConversionExtension(std::string_view chosenPath) {
    if (chosenPath.size() >= 4) {
        const std::string_view ext = chosenPath.substr(chosenPath.size() - 4);
        bool stp = ext[0] == '.';
        for (int i = 1; i < 4; ++i) {
            // Comparing upper-cased letters accepts ".stp", ".Stp" and so on while returning the
            // file's own spelling; the cast to unsigned char keeps toupper defined for bytes above
            // 127.
            stp = stp && std::toupper(static_cast<unsigned char>(ext[i])) == ".STP"[i];
        }
        if (stp) return std::string(ext);
    }
    return ".STP";
}

ConversionResult RunConversion(const ConversionRequest& request, ConversionHost& host,
                               const ScanProgramRegistry& programs) {
    // Released when the conversion ends, also by an error.
    const std::unique_ptr<ScanProgram> program = programs.create(request.progId);

    const int16_t last = toInt16(LeadingNumber(request.indexEnd), "Last index", request.indexEnd);
    const int16_t step = toInt16(LeadingNumber(request.indexStep), "Index step", request.indexStep);
    const int16_t first =
        toInt16(LeadingNumber(request.indexStart), "First index", request.indexStart);
    if (step == 0) {
        throw Error("Index step: '" + request.indexStep + "' is 0; the step must not be 0");
    }

    // The counter is wider than 16 bits so that stepping past the end of the
    // 16-bit range ends the loop instead of overflowing.
    ConversionResult result;
    // Example: first 5, last 1, step -2 visits 5, 3 and 1; index then becomes -1, fails index >= 1
    // and the loop ends. With first 10, last 5 and step 1 the condition fails at once and no file
    // is converted.
    for (int index = first; step > 0 ? index <= last : index >= last; index += step) {
        const std::string indexText = ImageIndexText(index);
        // The caption shows indexEnd exactly as typed, not the parsed number, so "010" stays
        // "010".
        host.setCaption("Saving file " + indexText + " of " + request.indexEnd);
        const std::string path = request.baseName + indexText + request.extension;
        try {
            program->LoadDataFile(path);
            host.processEvents();
            if (host.flattenTicked()) {
                host.processEvents();
                // Time to work in the scan program's own window; either answer goes on.
                host.askYesNo("Flatten AFM Image", "Select fourth area");
            }
            host.processEvents();
            program->SPasciifile();
            program->SaveData();
            // Only a program that reports a path adds to written; filesConverted still counts the
            // file when it does not.
            if (std::string saved = program->savedPath(); !saved.empty())
                result.written.push_back(std::move(saved));
        } catch (const Error&) {
            // An Error passes through unchanged; any other exception gets the path put in front,
            // so that it too names the file.
            throw;  // names the file already
        } catch (const std::exception& e) {
            throw Error(path + ": " + e.what());
        }
        ++result.filesConverted;
    }
    result.closeWindow = true;
    return result;
}

}  // namespace tower
