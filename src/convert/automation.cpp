#include "convert/automation.h"

#include "convert/stand_in_scan_program.h"
#include "core/error.h"

namespace tower {

void ScanProgramRegistry::add(std::string progId, ScanProgramFactory factory) {
    factories_.insert_or_assign(std::move(progId), std::move(factory));
}

std::unique_ptr<ScanProgram> ScanProgramRegistry::create(std::string_view progId) const {
    // The map's std::less<> comparator lets a string_view be looked up directly, without building
    // a temporary string.
    const auto it = factories_.find(progId);
    if (it == factories_.end()) {
        throw Error("No scan program is registered as '" + std::string(progId) + "'");
    }
    return it->second();
}

const ScanProgramRegistry& InstalledScanPrograms() {
    // As a function-local static it is initialised on the first call, with thread-safe
    // initialisation, and the same registry is returned to every later call.
    static const ScanProgramRegistry installed = [] {
        ScanProgramRegistry r;
        r.add(std::string(kStandInProgId), [] { return std::make_unique<StandInScanProgram>(); });
        return r;
    }();
    return installed;
}

std::unique_ptr<ScanProgram> CreateScanProgram(std::string_view progId) {
    return InstalledScanPrograms().create(progId);
}

}  // namespace tower
