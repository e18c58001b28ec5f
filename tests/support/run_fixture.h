#pragma once

// A small generated series (N = 64) in a temporary folder, the main-window
// state pointing at it, and selections that fit its geometry.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/batch_run.h"
#include "app/session_recorder.h"
#include "io/results_file.h"
#include "io/session_file.h"
#include "support/fake_host.h"
#include "support/temp_folder.h"
#include "testdata/sample_series.h"

namespace tower::test {

class RunFixture : public ::testing::Test {
public:
    static constexpr int kN = 64;

    void SetUp() override {
        SampleSeriesOptions options;
        options.n = kN;
        options.count = 4;
        WriteSampleSeries(dir_.string(), "img", ".dat", options);
        state.InputFile = (dir_ / "img000.dat").string();
        state.input = SplitInputFileName(state.InputFile);
        state.ResultsFileName = (dir_ / "results.dat").string();
        WriteResultsHeader(state.ResultsFileName);
        host.settings.ImageResolution = "64";
    }

    // The gestures of one analysed image, in the order the run asks for them.
    void scriptLines() {
        for (float y : {5.f, 17.f, 47.f, 59.f}) host.gestures.push_back(Click(3, y));
    }
    void scriptLowAreas() {
        host.gestures.push_back(Drag(5, 5, 20, 17));
        host.gestures.push_back(Drag(44, 47, 59, 59));
    }
    void scriptTowerAndRoughness(double index) {
        host.gestures.push_back(Drag(20, 20, 44, 44));
        host.gestures.push_back(Drag(29, 29, 35, 35));
        host.gestures.push_back(index == 0 ? Drag(5, 45, 15, 55) : Click(5, 45));
    }
    void scriptImage(double index) {
        scriptLines();
        scriptLowAreas();
        scriptTowerAndRoughness(index);
    }

    std::string results() const { return ReadFile(state.ResultsFileName); }
    std::vector<std::string> resultRows() const {
        std::vector<std::string> rows;
        std::istringstream in(results());
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) rows.push_back(line);
        return rows;
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (const auto& e : host.log)
            if (e.starts_with("caption: ")) out.push_back(e.substr(9));
        return out;
    }
    int count(const std::string& entry) const {
        return static_cast<int>(std::count(host.log.begin(), host.log.end(), entry));
    }

    // The session the recorder wrote beside the results file.
    Session record() const { return ReadSession(SessionFileNameFor(state.ResultsFileName)); }

    TempFolder folder_;
    std::filesystem::path dir_ = folder_.path();
    MainWindowState state;
    FakeHost host{state, kN + 1};
    SessionRecorder recorder{state};
    // A run of the scripted host, recorded as the window's runs are.
    RunSeams recorded() { return host.seams({&recorder}); }
};

}  // namespace tower::test
