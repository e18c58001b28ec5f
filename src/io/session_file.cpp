#include "io/session_file.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/error.h"
#include "core/number_text.h"
#include "io/atomic_file.h"

namespace tower {

namespace {

using nlohmann::json;
// Written with the fields in the order a reader expects to see them.
using ordered = nlohmann::ordered_json;

constexpr const char* kFormat = "tower-session";
constexpr int kVersion = 1;
// Twice the largest image side, so any map of a run fits.
constexpr int kMaxCanvasSide = 2 * kMaxImageResolution;

const char* LayoutText(HeaderLayout layout) {
    return layout == HeaderLayout::PicoScan50 ? "5.0" : "4.19";
}

// Reads one session with messages that name where the fault is.
class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw Error(source_ + ": " + where + ": " + what);
    }

    const json& member(const json& object, const char* name, const std::string& where) const {
        auto it = object.find(name);
        if (it == object.end()) fail(where, std::string("the field \"") + name + "\" is missing");
        return *it;
    }

    std::string text(const json& value, const std::string& where) const {
        if (!value.is_string()) fail(where, "expected a text");
        return value.get<std::string>();
    }

    bool flag(const json& value, const std::string& where) const {
        if (!value.is_boolean()) fail(where, "expected true or false");
        return value.get<bool>();
    }

    double number(const json& value, const std::string& where) const {
        if (!value.is_number()) fail(where, "expected a number");
        const double v = value.get<double>();
        if (!std::isfinite(v)) fail(where, "the number is not finite");
        return v;
    }

    template <std::size_t K>
    std::array<double, K> numbers(const json& value, const std::string& where) const {
        if (!value.is_array() || value.size() != K)
            fail(where, "expected a list of " + std::to_string(K) + " numbers");
        std::array<double, K> out{};
        for (std::size_t i = 0; i < K; ++i) out[i] = number(value[i], where);
        return out;
    }

    void switches(const json& object, const std::string& where, StageSwitches& out,
                  bool required) const {
        auto read = [&](const char* name, std::optional<bool>& into) {
            auto it = object.find(name);
            if (it == object.end()) {
                if (required) fail(where, std::string("the field \"") + name + "\" is missing");
                return;
            }
            into = flag(*it, where + "." + name);
        };
        read("PreTiltedYesNo", out.PreTiltedYesNo);
        read("PreFlattenYesNo", out.PreFlattenYesNo);
        read("SaveTiltedData", out.SaveTiltedData);
        read("SaveFlattenData", out.SaveFlattenData);
    }

    SessionImage image(const json& entry, std::size_t position) const {
        std::string where = "images[" + std::to_string(position) + "]";
        if (!entry.is_object()) fail(where, "expected an object");
        SessionImage image;
        image.index = number(member(entry, "index", where), where + ".index");
        where = "image " + NumberText(image.index);
        if (auto it = entry.find("skip"); it != entry.end())
            image.skip = flag(*it, where + ".skip");
        if (auto it = entry.find("settings"); it != entry.end()) {
            if (!it->is_object()) fail(where + ".settings", "expected an object");
            switches(*it, where + ".settings", image.settings, false);
        }
        if (auto it = entry.find("lines"); it != entry.end())
            image.lines = numbers<4>(*it, where + ".lines");
        if (auto it = entry.find("lowAreas"); it != entry.end()) {
            if (!it->is_array() || it->size() != 2)
                fail(where + ".lowAreas", "expected a list of two drags");
            image.lowAreas = {numbers<4>((*it)[0], where + ".lowAreas"),
                              numbers<4>((*it)[1], where + ".lowAreas")};
        }
        auto drag = [&](const char* name, std::optional<SessionDrag>& into) {
            if (auto it = entry.find(name); it != entry.end())
                into = numbers<4>(*it, where + "." + name);
        };
        drag("tower", image.tower);
        drag("towerAgain", image.towerAgain);
        drag("roughness", image.roughness);
        if (auto it = entry.find("corner"); it != entry.end())
            image.corner = text(*it, where + ".corner");
        if (auto it = entry.find("roughnessClick"); it != entry.end())
            image.roughnessClick = numbers<2>(*it, where + ".roughnessClick");
        return image;
    }

    Session session(const json& root) const {
        if (!root.is_object()) fail("the file", "expected a JSON object");
        Session s;
        const json& format = member(root, "format", "the file");
        if (!format.is_string() || format.get<std::string>() != kFormat)
            fail("format", "not a tower session (expected \"tower-session\")");
        const json& version = member(root, "version", "the file");
        if (!version.is_number_integer() || version.get<long long>() != kVersion)
            fail("version", "version " + version.dump() + " is not supported (expected 1)");
        s.input = text(member(root, "input", "the file"), "input");
        if (auto it = root.find("results"); it != root.end() && !it->is_null())
            s.results = text(*it, "results");
        s.canvas = numbers<2>(member(root, "canvas", "the file"), "canvas");
        // A replay that saves pictures makes a canvas of this size.
        if (!(s.canvas[0] > 0 && s.canvas[1] > 0 && s.canvas[0] <= kMaxCanvasSide &&
              s.canvas[1] <= kMaxCanvasSide))
            fail("canvas",
                 "width and height must be above 0 and at most " + std::to_string(kMaxCanvasSide));

        const json& settings = member(root, "settings", "the file");
        if (!settings.is_object()) fail("settings", "expected an object");
        SessionSettings& out = s.settings;
        out.ImageResolution =
            text(member(settings, "ImageResolution", "settings"), "settings.ImageResolution");
        out.IndexStart = text(member(settings, "IndexStart", "settings"), "settings.IndexStart");
        out.IndexEnd = text(member(settings, "IndexEnd", "settings"), "settings.IndexEnd");
        out.IndexStep = text(member(settings, "IndexStep", "settings"), "settings.IndexStep");
        const std::string layout =
            text(member(settings, "PicoScanVersion", "settings"), "settings.PicoScanVersion");
        if (layout == "4.19") {
            out.layout = HeaderLayout::PicoScan419;
        } else if (layout == "5.0") {
            out.layout = HeaderLayout::PicoScan50;
        } else {
            fail("settings.PicoScanVersion", "\"" + layout + "\" is neither \"4.19\" nor \"5.0\"");
        }
        out.switches = {};
        switches(settings, "settings", out.switches, true);

        const json& images = member(root, "images", "the file");
        if (!images.is_array()) fail("images", "expected a list");
        for (std::size_t i = 0; i < images.size(); ++i) s.images.push_back(image(images[i], i));
        return s;
    }

private:
    std::string source_;
};

// Whole numbers are written without a fraction ("40", not "40.0").
ordered Num(double v) {
    if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0) return static_cast<long long>(v);
    return v;
}

ordered DragJson(const SessionDrag& d) {
    return ordered::array({Num(d[0]), Num(d[1]), Num(d[2]), Num(d[3])});
}

void PutSwitches(ordered& object, const StageSwitches& s) {
    if (s.PreTiltedYesNo) object["PreTiltedYesNo"] = *s.PreTiltedYesNo;
    if (s.PreFlattenYesNo) object["PreFlattenYesNo"] = *s.PreFlattenYesNo;
    if (s.SaveTiltedData) object["SaveTiltedData"] = *s.SaveTiltedData;
    if (s.SaveFlattenData) object["SaveFlattenData"] = *s.SaveFlattenData;
}

}  // namespace

std::string SessionText(const Session& session) {
    ordered root;
    root["format"] = kFormat;
    root["version"] = kVersion;
    root["input"] = session.input;
    if (session.results) root["results"] = *session.results;
    root["canvas"] = ordered::array({Num(session.canvas[0]), Num(session.canvas[1])});
    ordered settings;
    settings["ImageResolution"] = session.settings.ImageResolution;
    settings["IndexStart"] = session.settings.IndexStart;
    settings["IndexEnd"] = session.settings.IndexEnd;
    settings["IndexStep"] = session.settings.IndexStep;
    settings["PicoScanVersion"] = LayoutText(session.settings.layout);
    const StageSwitches& sw = session.settings.switches;
    settings["PreTiltedYesNo"] = sw.PreTiltedYesNo.value_or(false);
    settings["PreFlattenYesNo"] = sw.PreFlattenYesNo.value_or(false);
    settings["SaveTiltedData"] = sw.SaveTiltedData.value_or(false);
    settings["SaveFlattenData"] = sw.SaveFlattenData.value_or(false);
    root["settings"] = settings;

    ordered images = ordered::array();
    for (const SessionImage& image : session.images) {
        ordered entry;
        entry["index"] = Num(image.index);
        entry["skip"] = image.skip;
        if (!image.settings.empty()) {
            ordered changed = ordered::object();
            PutSwitches(changed, image.settings);
            entry["settings"] = changed;
        }
        if (image.lines) {
            const auto& l = *image.lines;
            entry["lines"] = ordered::array({Num(l[0]), Num(l[1]), Num(l[2]), Num(l[3])});
        }
        if (image.lowAreas)
            entry["lowAreas"] =
                ordered::array({DragJson((*image.lowAreas)[0]), DragJson((*image.lowAreas)[1])});
        if (image.tower) entry["tower"] = DragJson(*image.tower);
        if (image.towerAgain) entry["towerAgain"] = DragJson(*image.towerAgain);
        if (image.roughness) entry["roughness"] = DragJson(*image.roughness);
        if (image.corner) entry["corner"] = *image.corner;
        if (image.roughnessClick)
            entry["roughnessClick"] =
                ordered::array({Num((*image.roughnessClick)[0]), Num((*image.roughnessClick)[1])});
        images.push_back(entry);
    }
    root["images"] = images;
    return root.dump(2) + "\n";
}

Session ParseSession(const std::string& text, const std::string& source) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {  // also numbers too large for a double
        throw Error(source + ": not valid JSON: " + e.what());
    }
    return Reader(source).session(root);
}

Session ReadSession(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("Cannot open the session file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw Error("Cannot read the session file " + path);
    return ParseSession(text.str(), path);
}

void WriteSession(const std::string& path, const Session& session) {
    const std::string text = SessionText(session);
    WriteFileAtomically(path, [&](FileWriter& out) { out.write(text); });
}

}  // namespace tower
