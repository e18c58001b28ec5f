/*
 * Builds the session recorded against a series written with the default options: one completed run
 * whose images all carry the same gestures. Each gesture is given in N = 256 pixel coordinates and
 * scaled by n / 256 with rounding, the same way the series' features scale.
 */
#include "testdata/sample_session.h"

#include <cmath>
#include <initializer_list>

#include "app/run_settings.h"

namespace tower {

Session SampleSeriesSession(int images, const std::string& results, int n) {
    const double scale = n / 256.0;
    auto at = [scale](std::initializer_list<double> points) {
        std::vector<double> scaled;
        // Example: at n = 100 the scale is 0.390625, so 20 becomes 7.8125 and rounds to 8. At n =
        // 512 it becomes 40.
        for (double p : points) scaled.push_back(std::round(p * scale));
        return scaled;
    };
    Session session;
    session.results = results;
    SessionRun& run = session.runs.emplace_back();
    run.input = "img000.dat";
    run.canvas = {static_cast<double>(MapCanvasSide(n)), static_cast<double>(MapCanvasSide(n))};
    run.settings.text.ImageResolution = std::to_string(n);
    run.settings.text.IndexEnd = std::to_string(images - 1);
    run.end = RecordedEnd::Completed;
    for (int i = 0; i < images; ++i) {
        SessionImage image;
        image.index = i;
        image.selections = {{Ask::ReferenceLine, at({20, 70, 186, 236})},
                            {Ask::LowArea, at({20, 20, 80, 70, 176, 186, 236, 236})},
                            {Ask::TowerBox, at({90, 90, 166, 166})},
                            {Ask::TowerBoxAgain, at({114, 116, 142, 140})}};
        // Only image 0 drags a roughness area and records a corner; every later image just clicks.
        if (i == 0) {
            image.selections.set(Ask::RoughnessArea, at({30, 180, 60, 200}));
            image.corner = "Top Left";
        } else {
            image.selections.set(Ask::RoughnessClick, at({30, 180}));
        }
        run.images.push_back(image);
    }
    return session;
}

}  // namespace tower
