#include "testdata/sample_session.h"

namespace tower {

Session SampleSeriesSession(int images, const std::string& results) {
    Session session;
    session.results = results;
    SessionRun& run = session.runs.emplace_back();
    run.input = "img000.dat";
    run.settings.text.IndexEnd = std::to_string(images - 1);
    run.end = RecordedEnd::Completed;
    for (int i = 0; i < images; ++i) {
        SessionImage image;
        image.index = i;
        image.selections = {{Ask::ReferenceLine, {20, 70, 186, 236}},
                            {Ask::LowArea, {20, 20, 80, 70, 176, 186, 236, 236}},
                            {Ask::TowerBox, {90, 90, 166, 166}},
                            {Ask::TowerBoxAgain, {114, 116, 142, 140}}};
        if (i == 0) {
            image.selections.set(Ask::RoughnessArea, std::vector<double>{30, 180, 60, 200});
            image.corner = "Top Left";
        } else {
            image.selections.set(Ask::RoughnessClick, std::vector<double>{30, 180});
        }
        run.images.push_back(image);
    }
    return session;
}

}  // namespace tower
