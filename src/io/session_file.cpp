#include "io/session_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <set>
#include <string_view>
#include <vector>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/error.h"
#include "core/escaped_text.h"
#include "core/number_text.h"
#include "io/atomic_file.h"
#include "io/file_checks.h"

namespace tower {

namespace {

using nlohmann::json;
// Written with the fields in the order a reader expects to see them.
using ordered = nlohmann::ordered_json;

constexpr const char* kFormat = "tower-session";
// The reference corners the corner window gives.
constexpr std::string_view kCornerNames[] = {"Top Right", "Top Left", "Bottom Right",
                                             "Bottom Left"};
constexpr int kVersion = 2;  // written; 1 and 2 are read
// Twice the largest image side, so any map of a run fits.
constexpr int kMaxCanvasSide = 2 * kMaxImageResolution;

std::string CountWord(std::size_t count) {
    return count == 2 ? "two" : std::to_string(count);
}

const char* LayoutText(HeaderLayout layout) {
    return layout == HeaderLayout::PicoScan50 ? "5.0" : "4.19";
}

constexpr std::array<std::pair<RecordedEnd, const char*>, 3> kEndNames = {
    {{RecordedEnd::Completed, "completed"},
     {RecordedEnd::Stopped, "stopped"},
     {RecordedEnd::Failed, "failed"}}};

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

    // One of the four reference corners (or, where allowed, none yet).
    std::string corner(const json& value, const std::string& where, bool noneAllowed) const {
        const std::string name = text(value, where);
        if (noneAllowed && name.empty()) return name;
        if (std::find(std::begin(kCornerNames), std::end(kCornerNames), name) ==
            std::end(kCornerNames))
            fail(where, QuotedText(name) +
                            " is none of \"Top Right\", \"Top Left\", \"Bottom Right\", "
                            "\"Bottom Left\"");
        return name;
    }

    // The optional "ReferenceVolume" and "ReferenceHeight" of `object`.
    ResultsReference reference(const json& object, const std::string& where) const {
        ResultsReference r;
        if (auto it = object.find("ReferenceVolume"); it != object.end())
            r.volume = number(*it, where + ".ReferenceVolume");
        if (auto it = object.find("ReferenceHeight"); it != object.end())
            r.height = number(*it, where + ".ReferenceHeight");
        return r;
    }

    // A list of `k` numbers appended to `out`.
    void numbers(const json& value, const std::string& where, std::size_t k,
                 std::vector<double>& out) const {
        if (!value.is_array() || value.size() != k)
            fail(where, "expected a list of " + std::to_string(k) + " numbers");
        for (std::size_t i = 0; i < k; ++i) out.push_back(number(value[i], where));
    }

    template <std::size_t K>
    std::array<double, K> numbers(const json& value, const std::string& where) const {
        std::vector<double> read;
        numbers(value, where, K, read);
        std::array<double, K> out{};
        std::copy(read.begin(), read.end(), out.begin());
        return out;
    }

    // The field of a selection kind: one stored selection as a list of
    // numbers, the single numbers of a numbered kind in one list (the press
    // rows of the lines), or a list of the numbered selections (the drags of
    // the low areas).
    std::vector<double> selections(const json& value, const SelectionKind& kind,
                                   const std::string& where) const {
        const std::size_t width = StoredWidth(kind.stored);
        const std::size_t count = kind.perImage;
        std::vector<double> out;
        if (count == 1 || width == 1) {
            numbers(value, where, count * width, out);
            return out;
        }
        if (!value.is_array() || value.size() != count)
            fail(where, "expected a list of " + CountWord(count) + " drags");
        for (const json& one : value) numbers(one, where, width, out);
        return out;
    }

    HeaderLayout layout(const json& value, const std::string& where) const {
        const std::string name = text(value, where);
        if (name == "4.19") return HeaderLayout::PicoScan419;
        if (name == "5.0") return HeaderLayout::PicoScan50;
        fail(where, QuotedText(name) + " is neither \"4.19\" nor \"5.0\"");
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

    SessionImage image(const json& entry, std::size_t position, const std::string& run) const {
        std::string where = run + "images[" + std::to_string(position) + "]";
        if (!entry.is_object()) fail(where, "expected an object");
        SessionImage image;
        image.index = number(member(entry, "index", where), where + ".index");
        where = run + "image " + NumberText(image.index);
        if (auto it = entry.find("skip"); it != entry.end())
            image.skip = flag(*it, where + ".skip");
        if (auto it = entry.find("settings"); it != entry.end()) {
            if (!it->is_object()) fail(where + ".settings", "expected an object");
            switches(*it, where + ".settings", image.settings, false);
            if (auto l = it->find("PicoScanVersion"); l != it->end())
                image.layout = layout(*l, where + ".settings.PicoScanVersion");
        }
        for (const SelectionKind& kind : kSelectionKinds) {
            const std::string key(kind.sessionKey);
            if (auto it = entry.find(key); it != entry.end())
                image.selections[kind.ask] = selections(*it, kind, where + "." + key);
        }
        if (auto it = entry.find("corner"); it != entry.end()) {
            image.corner = corner(*it, where + ".corner", false);
        }
        image.reference = reference(entry, where);
        return image;
    }

    Session session(const json& root) const {
        if (!root.is_object()) fail("the file", "expected a JSON object");
        const json& format = member(root, "format", "the file");
        if (!format.is_string() || format.get<std::string>() != kFormat)
            fail("format", "not a tower session (expected \"tower-session\")");
        const json& version = member(root, "version", "the file");
        const bool one = version.is_number_integer() && version.get<long long>() == 1;
        const bool two = version.is_number_integer() && version.get<long long>() == 2;
        if (!one && !two)
            fail("version", "version " + version.dump() + " is not supported (expected 1 or 2)");
        Session s;
        if (auto it = root.find("results"); it != root.end() && !it->is_null())
            s.results = text(*it, "results");
        if (s.results && s.results->empty()) fail("results", "the results file name is empty");
        if (one) {
            // One run from the window's first state, recorded as it ran to its end.
            s.runs.push_back(run(root, ""));
            s.runs.back().end = RecordedEnd::Completed;
            return s;
        }
        const json& runs = member(root, "runs", "the file");
        if (!runs.is_array()) fail("runs", "expected a list");
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const std::string where = "runs[" + std::to_string(i) + "]";
            if (!runs[i].is_object()) fail(where, "expected an object");
            s.runs.push_back(run(runs[i], where + "."));
        }
        return s;
    }

    // The fields of one run; `where` prefixes the field names in messages.
    SessionRun run(const json& object, const std::string& where) const {
        SessionRun r;
        const std::string holder = where.empty() ? "the file" : where.substr(0, where.size() - 1);
        r.input = text(member(object, "input", holder), where + "input");
        r.canvas = numbers<2>(member(object, "canvas", holder), where + "canvas");
        // A replay that saves pictures makes a canvas of this size.
        if (!(r.canvas[0] > 0 && r.canvas[1] > 0 && r.canvas[0] <= kMaxCanvasSide &&
              r.canvas[1] <= kMaxCanvasSide))
            fail(where + "canvas",
                 "width and height must be above 0 and at most " + std::to_string(kMaxCanvasSide));

        const std::string at = where + "settings";
        const json& settings = member(object, "settings", holder);
        if (!settings.is_object()) fail(at, "expected an object");
        SettingsText& t = r.settings.text;
        t.ImageResolution = text(member(settings, "ImageResolution", at), at + ".ImageResolution");
        t.IndexStart = text(member(settings, "IndexStart", at), at + ".IndexStart");
        t.IndexEnd = text(member(settings, "IndexEnd", at), at + ".IndexEnd");
        t.IndexStep = text(member(settings, "IndexStep", at), at + ".IndexStep");
        r.settings.layout =
            layout(member(settings, "PicoScanVersion", at), at + ".PicoScanVersion");
        r.settings.switches = {};
        switches(settings, at, r.settings.switches, true);
        if (auto it = settings.find("AlignRows"); it != settings.end())
            r.settings.alignRows = flag(*it, at + ".AlignRows");

        if (auto it = object.find("inherited"); it != object.end()) {
            const std::string in = where + "inherited";
            if (!it->is_object()) fail(in, "expected an object");
            const double width = number(member(*it, "RmsAreaWidth", in), in + ".RmsAreaWidth");
            // The width is a whole number of pixels that fits 32 bits.
            if (width != std::trunc(width) || std::fabs(width) > 2147483647.0)
                fail(in + ".RmsAreaWidth", "expected a whole number within 32 bits");
            r.inherited.RmsAreaWidth = static_cast<int32_t>(width);
            r.inherited.RmsAreaHeight =
                number(member(*it, "RmsAreaHeight", in), in + ".RmsAreaHeight");
            r.inherited.CornerChoice =
                corner(member(*it, "CornerChoice", in), in + ".CornerChoice", true);
            r.inherited.reference = reference(*it, in);
        }
        if (auto it = object.find("end"); it != object.end()) {
            const std::string name = text(*it, where + "end");
            bool known = false;
            for (const auto& [end, endName] : kEndNames) {
                if (name == endName) {
                    r.end = end;
                    known = true;
                }
            }
            if (!known) fail(where + "end", QuotedText(name) + " is not completed, stopped or failed");
        }

        const json& images = member(object, "images", holder);
        if (!images.is_array()) fail(where + "images", "expected a list");
        for (std::size_t i = 0; i < images.size(); ++i)
            r.images.push_back(image(images[i], i, where));
        return r;
    }

private:
    std::string source_;
};

// Whole numbers are written without a fraction ("40", not "40.0").
ordered Num(double v) {
    if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0) return static_cast<long long>(v);
    return v;
}

ordered NumbersJson(std::span<const double> values) {
    ordered list = ordered::array();
    for (double v : values) list.push_back(Num(v));
    return list;
}

// The field of a selection kind, in the shape the reader takes.
ordered SelectionsJson(const SelectionKind& kind, const std::vector<double>& values) {
    const std::size_t width = StoredWidth(kind.stored);
    if (kind.perImage == 1 || width == 1) return NumbersJson(values);
    ordered list = ordered::array();
    for (std::size_t at = 0; at + width <= values.size(); at += width)
        list.push_back(NumbersJson(std::span(values).subspan(at, width)));
    return list;
}

void PutReference(ordered& object, const ResultsReference& r) {
    if (r.volume) object["ReferenceVolume"] = Num(*r.volume);
    if (r.height) object["ReferenceHeight"] = Num(*r.height);
}

void PutSwitches(ordered& object, const StageSwitches& s) {
    if (s.PreTiltedYesNo) object["PreTiltedYesNo"] = *s.PreTiltedYesNo;
    if (s.PreFlattenYesNo) object["PreFlattenYesNo"] = *s.PreFlattenYesNo;
    if (s.SaveTiltedData) object["SaveTiltedData"] = *s.SaveTiltedData;
    if (s.SaveFlattenData) object["SaveFlattenData"] = *s.SaveFlattenData;
}

ordered RunJson(const SessionRun& run) {
    ordered object;
    object["input"] = run.input;
    object["canvas"] = ordered::array({Num(run.canvas[0]), Num(run.canvas[1])});
    ordered settings;
    const SettingsText& text = run.settings.text;
    settings["ImageResolution"] = text.ImageResolution;
    settings["IndexStart"] = text.IndexStart;
    settings["IndexEnd"] = text.IndexEnd;
    settings["IndexStep"] = text.IndexStep;
    settings["PicoScanVersion"] = LayoutText(run.settings.layout);
    const StageSwitches& sw = run.settings.switches;
    settings["PreTiltedYesNo"] = sw.PreTiltedYesNo.value_or(false);
    settings["PreFlattenYesNo"] = sw.PreFlattenYesNo.value_or(false);
    settings["SaveTiltedData"] = sw.SaveTiltedData.value_or(false);
    settings["SaveFlattenData"] = sw.SaveFlattenData.value_or(false);
    if (run.settings.alignRows) settings["AlignRows"] = true;
    object["settings"] = settings;
    ordered inherited;
    inherited["RmsAreaWidth"] = run.inherited.RmsAreaWidth;
    inherited["RmsAreaHeight"] = Num(run.inherited.RmsAreaHeight);
    inherited["CornerChoice"] = run.inherited.CornerChoice;
    PutReference(inherited, run.inherited.reference);
    object["inherited"] = inherited;
    for (const auto& [end, name] : kEndNames)
        if (run.end == end) object["end"] = name;

    ordered images = ordered::array();
    for (const SessionImage& image : run.images) {
        ordered entry;
        entry["index"] = Num(image.index);
        entry["skip"] = image.skip;
        if (!image.settings.empty() || image.layout) {
            ordered changed = ordered::object();
            PutSwitches(changed, image.settings);
            if (image.layout) changed["PicoScanVersion"] = LayoutText(*image.layout);
            entry["settings"] = changed;
        }
        for (const SelectionKind& kind : kSelectionKinds) {
            const auto it = image.selections.find(kind.ask);
            if (it != image.selections.end())
                entry[std::string(kind.sessionKey)] = SelectionsJson(kind, it->second);
        }
        // The corner comes with the roughness area of index 0, which no
        // later kind shares an image with.
        if (image.corner) entry["corner"] = *image.corner;
        PutReference(entry, image.reference);
        images.push_back(entry);
    }
    object["images"] = images;
    return object;
}

}  // namespace

void StoreSelection(SessionImage& image, const SelectionStep& step, const Gesture& gesture) {
    const SelectionKind* kind = FindSelectionKind(step.kind);
    if (!kind) return;
    const int slot = kind->perImage > 1 ? step.number - 1 : 0;
    if (slot < 0 || slot >= kind->perImage) return;
    const std::size_t width = StoredWidth(kind->stored);
    std::vector<double>& values = image.selections[kind->ask];
    values.resize(kind->perImage * width);
    const std::vector<double> stored = StoredValue(kind->stored, gesture);
    std::copy(stored.begin(), stored.end(), values.begin() + slot * width);
}

std::vector<Gesture> StoredGestures(const SessionImage& image, Ask kind) {
    const SelectionKind* k = FindSelectionKind(kind);
    const auto it = image.selections.find(kind);
    if (!k || it == image.selections.end()) return {};
    const std::size_t width = StoredWidth(k->stored);
    std::vector<Gesture> gestures;
    for (std::size_t at = 0; at + width <= it->second.size(); at += width)
        gestures.push_back(GestureFromStored(k->stored, std::span(it->second).subspan(at, width)));
    return gestures;
}

std::string SessionText(const Session& session) {
    ordered root;
    root["format"] = kFormat;
    root["version"] = kVersion;
    if (session.results) root["results"] = *session.results;
    ordered runs = ordered::array();
    for (const SessionRun& run : session.runs) runs.push_back(RunJson(run));
    root["runs"] = runs;
    return root.dump(2) + "\n";
}

Session ParseSession(const std::string& text, const std::string& source) {
    json root;
    // A key given twice would let one of the two values pass unseen: refused,
    // naming the key. One set of keys per object being read.
    std::vector<std::set<std::string>> keys;
    std::optional<std::string> twice;
    const json::parser_callback_t noteKeys = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            keys.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            if (!keys.empty()) keys.pop_back();
        } else if (event == json::parse_event_t::key && !keys.empty() && !twice) {
            const std::string key = parsed.get<std::string>();
            if (!keys.back().insert(key).second) twice = key;
        }
        return true;
    };
    try {
        root = json::parse(text, noteKeys);
    } catch (const json::exception& e) {  // also numbers too large for a double
        throw Error(source + ": not valid JSON: " + e.what());
    }
    if (twice) throw Error(source + ": the key " + QuotedText(*twice) + " appears twice in an object");
    return Reader(source).session(root);
}

Session ReadSession(const std::string& path) {
    std::string text;
    ReadWholeFile(path, kMaxSessionFileSize, text);
    return ParseSession(text, path);
}

std::string PathForSession(const std::string& path, const std::string& sessionFile) {
    namespace fs = std::filesystem;
    const fs::path absolute = fs::absolute(path).lexically_normal();
    const fs::path folder = fs::absolute(sessionFile).lexically_normal().parent_path();
    const fs::path relative = absolute.lexically_relative(folder);
    const bool below = !relative.empty() && *relative.begin() != "..";
    return (below ? relative : absolute).generic_string();
}

std::string PathFromSession(const std::string& stored, const std::string& sessionFile) {
    const std::filesystem::path p(stored);
    if (p.is_absolute()) return stored;
    return (std::filesystem::path(sessionFile).parent_path() / p).string();
}

void WriteSession(const std::string& path, const Session& session) {
    const std::string text = SessionText(session);
    WriteFileAtomically(path, {FileKind::Session}, [&](FileWriter& out) { out.write(text); });
}

}  // namespace tower
