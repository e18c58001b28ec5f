#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tower {

// The automation object of the scan program that turns .STP scans into ASCII
// exports. The conversion run only creates it and calls these three methods in
// order; failures are thrown as Error with a message naming the file.
class ScanProgram {
public:
    virtual ~ScanProgram() = default;

    // Loads one .STP file. A failed load leaves nothing loaded.
    virtual void LoadDataFile(const std::string& path) = 0;
    // Turns the loaded image into its ASCII export (prepared, not yet written).
    virtual void SPasciifile() = 0;
    // Writes the prepared export; where and under which name is the program's
    // own choice.
    virtual void SaveData() = 0;
    // Where the last SaveData wrote, when the program tells; empty otherwise.
    virtual std::string savedPath() const { return {}; }
};

using ScanProgramFactory = std::function<std::unique_ptr<ScanProgram>()>;

// Program identifiers and the components that provide them.
class ScanProgramRegistry {
public:
    // Registers (or replaces) the component for `progId`.
    void add(std::string progId, ScanProgramFactory factory);

    // A fresh object of the component registered as `progId`; an identifier
    // nobody provides is an Error "No scan program is registered as 'X'".
    std::unique_ptr<ScanProgram> create(std::string_view progId) const;

private:
    std::map<std::string, ScanProgramFactory, std::less<>> factories_;
};

// The identifier under which the stand-in scan program is registered.
inline constexpr std::string_view kStandInProgId = "Morvane v4";

// The components on this machine: kStandInProgId gives the stand-in.
const ScanProgramRegistry& InstalledScanPrograms();

// InstalledScanPrograms().create(progId).
std::unique_ptr<ScanProgram> CreateScanProgram(std::string_view progId);

}  // namespace tower
