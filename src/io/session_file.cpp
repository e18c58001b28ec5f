#include "io/session_file.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <istream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <vector>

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

// The entries of one "images" list, read as the parser met them: the first
// fault among them is kept and reported once the fields before "images" in
// reading order passed.
struct ReadImages {
    std::vector<SessionImage> images;
    std::optional<std::string> fault;
    std::size_t seen = 0;
};
// By the run's place in "runs"; a format 1 file's list is kFileImages.
using ImagesByRun = std::map<long, ReadImages>;
constexpr long kFileImages = -1;

// The fields each object of a session may hold; any other is refused, so
// that a misspelt optional field cannot pass as absent.
using Keys = std::span<const std::string_view>;
constexpr std::string_view kFileKeys[] = {"format", "version", "results", "runs"};
constexpr std::string_view kFormatOneKeys[] = {"format", "version",  "input", "results",
                                               "canvas", "settings", "images"};
constexpr std::string_view kRunKeys[] = {"input",     "canvas", "settings",
                                         "inherited", "end",    "images"};
constexpr std::string_view kSettingsKeys[] = {
    "ImageResolution", "IndexStart",      "IndexEnd",       "IndexStep",       "PicoScanVersion",
    "PreTiltedYesNo",  "PreFlattenYesNo", "SaveTiltedData", "SaveFlattenData", "AlignRows"};
constexpr std::string_view kInheritedKeys[] = {"RmsAreaWidth", "RmsAreaHeight", "CornerChoice",
                                               "ReferenceVolume", "ReferenceHeight"};
// And the selection kinds' keys.
constexpr std::string_view kImageKeys[] = {
    "index", "skip", "settings", "corner", "ReferenceVolume", "ReferenceHeight"};
constexpr std::string_view kImageSettingsKeys[] = {
    "PreTiltedYesNo", "PreFlattenYesNo", "SaveTiltedData", "SaveFlattenData", "PicoScanVersion"};

// Edits (insertions, deletions, replacements) between two names, letter case
// aside.
std::size_t Distance(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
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

    // Refuses a field of `object` that is none of `known` (nor, with
    // `selections`, a selection kind's), naming it and the known field it
    // resembles when it is a near miss: another letter case or up to two
    // letters off.
    void onlyKnown(const json& object, Keys known, const std::string& where,
                   bool selections = false) const {
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            const auto same = [&key](std::string_view name) { return name == key; };
            if (std::any_of(known.begin(), known.end(), same)) continue;
            const auto sameKind = [&same](const SelectionKind& kind) {
                return same(kind.sessionKey);
            };
            if (selections && std::any_of(kSelectionKinds.begin(), kSelectionKinds.end(), sameKind))
                continue;
            std::vector<std::string_view> names(known.begin(), known.end());
            if (selections)
                for (const SelectionKind& kind : kSelectionKinds) names.push_back(kind.sessionKey);
            std::string_view nearest;
            std::size_t best = 3;
            for (std::string_view name : names) {
                if (const std::size_t d = Distance(key, name); d < best) {
                    best = d;
                    nearest = name;
                }
            }
            std::string what = "the field " + QuotedText(key) + " is unknown";
            if (!nearest.empty())
                what += "; did you mean " + QuotedText(std::string(nearest)) + "?";
            fail(where, what);
        }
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
        onlyKnown(entry, kImageKeys, where, true);
        if (auto it = entry.find("skip"); it != entry.end())
            image.skip = flag(*it, where + ".skip");
        if (auto it = entry.find("settings"); it != entry.end()) {
            if (!it->is_object()) fail(where + ".settings", "expected an object");
            onlyKnown(*it, kImageSettingsKeys, where + ".settings");
            switches(*it, where + ".settings", image.settings, false);
            if (auto l = it->find("PicoScanVersion"); l != it->end())
                image.layout = layout(*l, where + ".settings.PicoScanVersion");
        }
        for (const SelectionKind& kind : kSelectionKinds) {
            const std::string key(kind.sessionKey);
            if (auto it = entry.find(key); it != entry.end())
                image.selections.set(kind.ask, selections(*it, kind, where + "." + key));
        }
        if (auto it = entry.find("corner"); it != entry.end()) {
            image.corner = corner(*it, where + ".corner", false);
        }
        image.reference = reference(entry, where);
        return image;
    }

    // `root` is the file's JSON without the entries of its "images" lists,
    // which `images` holds read.
    Session session(const json& root, ImagesByRun& images) const {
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
        onlyKnown(root, one ? Keys(kFormatOneKeys) : Keys(kFileKeys), "the file");
        if (one) {
            // One run from the window's first state, recorded as it ran to its end.
            s.runs.push_back(run(root, "", images[kFileImages]));
            s.runs.back().end = RecordedEnd::Completed;
            return s;
        }
        const json& runs = member(root, "runs", "the file");
        if (!runs.is_array()) fail("runs", "expected a list");
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const std::string where = "runs[" + std::to_string(i) + "]";
            if (!runs[i].is_object()) fail(where, "expected an object");
            s.runs.push_back(run(runs[i], where + ".", images[static_cast<long>(i)]));
        }
        return s;
    }

    // The fields of one run; `where` prefixes the field names in messages.
    SessionRun run(const json& object, const std::string& where, ReadImages& read) const {
        SessionRun r;
        const std::string holder = where.empty() ? "the file" : where.substr(0, where.size() - 1);
        if (!where.empty()) onlyKnown(object, kRunKeys, holder);  // a format 1 file's are checked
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
        onlyKnown(settings, kSettingsKeys, at);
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
            onlyKnown(*it, kInheritedKeys, in);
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
            if (!known)
                fail(where + "end", QuotedText(name) + " is not completed, stopped or failed");
        }

        const json& images = member(object, "images", holder);
        if (!images.is_array()) fail(where + "images", "expected a list");
        if (read.fault) throw Error(*read.fault);
        r.images = std::move(read.images);
        return r;
    }

    const std::string& source() const { return source_; }

private:
    std::string source_;
};

// Builds a session's JSON from the parser's events, except the entries of
// its "images" lists: each is read into a SessionImage as soon as it ends
// and then dropped, so a long session never stands in memory as JSON.
class SessionBuilder {
public:
    explicit SessionBuilder(const Reader& reader) : reader_(reader) {}

    json root;
    ImagesByRun images;
    std::optional<std::string> twice;  // the first key given twice in one object

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(json::number_integer_t v) { return value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return value(v); }
    bool string(json::string_t& v) { return value(std::move(v)); }
    bool binary(json::binary_t& v) { return value(std::move(v)); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& name) {
        json& object = *frames_.back().value;
        // A key given twice would let one of the two values pass unseen.
        if (!twice && object.contains(name)) twice = name;
        slot_ = &object[name];
        key_ = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const json::exception& e) {
        // Also numbers too large for a double.
        throw Error(reader_.source() + ": not valid JSON: " + e.what());
    }

private:
    struct Frame {
        json* value;
        std::string key;             // the key it stands under, empty in a list
        ReadImages* list = nullptr;  // set for an "images" list of a run
        std::string run;             // that run's prefix in messages
        bool entry = false;          // an entry of an "images" list
    };

    // Puts a value where the parser is: the root, a list's next element or
    // the member of the key just read. An entry of an "images" list goes
    // aside to be read.
    json* place(json v) {
        if (frames_.empty()) {
            root = std::move(v);
            return &root;
        }
        Frame& top = frames_.back();
        if (top.list) {
            entry_ = std::move(v);
            return &entry_;
        }
        if (top.value->is_array()) {
            top.value->push_back(std::move(v));
            return &top.value->back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    bool value(json v) {
        const bool entry = !frames_.empty() && frames_.back().list;
        place(std::move(v));
        if (entry) readEntry();
        return true;
    }

    bool open(json v) {
        const bool inObject = !frames_.empty() && frames_.back().value->is_object();
        std::string key = inObject ? key_ : std::string();
        const bool entry = !frames_.empty() && frames_.back().list;
        // The "images" list of a format 1 file, or of a run in "runs".
        const bool fileImages = frames_.size() == 1;
        const bool runImages = frames_.size() == 3 && frames_[1].key == "runs" &&
                               frames_[1].value->is_array() && frames_[0].value->is_object();
        const bool list = v.is_array() && inObject && key == "images" && (fileImages || runImages);
        Frame frame{place(std::move(v)), std::move(key), nullptr, {}, entry};
        if (list) {
            const long run =
                fileImages ? kFileImages : static_cast<long>(frames_[1].value->size()) - 1;
            frame.list = &images[run];
            frame.run = fileImages ? "" : "runs[" + std::to_string(run) + "].";
        }
        frames_.push_back(std::move(frame));
        return true;
    }

    bool close() {
        const bool entry = frames_.back().entry;
        frames_.pop_back();
        if (entry) readEntry();
        return true;
    }

    // The entry just ended, read into its list unless a fault came before.
    void readEntry() {
        const Frame& list = frames_.back();
        ReadImages& read = *list.list;
        const std::size_t position = read.seen++;
        if (!read.fault) {
            try {
                read.images.push_back(reader_.image(entry_, position, list.run));
            } catch (const Error& e) {
                read.fault = e.what();
                read.images = {};
            }
        }
        entry_ = nullptr;
    }

    const Reader& reader_;
    std::vector<Frame> frames_;
    json* slot_ = nullptr;  // the member of the key just read
    std::string key_;
    json entry_;
};

// Parses `input` (a text or a stream) into a session.
template <class Input>
Session ParseSessionFrom(Input&& input, const std::string& source) {
    const Reader reader(source);
    SessionBuilder builder(reader);
    json::sax_parse(std::forward<Input>(input), &builder);
    if (builder.twice)
        throw Error(source + ": the key " + QuotedText(*builder.twice) +
                    " appears twice in an object");
    return reader.session(builder.root, builder.images);
}

// The bytes of an open file for the parser, read in blocks; no more than
// `size` of them, the size when it was opened.
class FileBlocks final : public std::streambuf {
public:
    FileBlocks(int fd, std::string path, std::size_t size)
        : fd_(fd),
          path_(std::move(path)),
          left_(size),
          block_(std::min<std::size_t>(size, 1u << 16)) {}

protected:
    int_type underflow() override {
        if (left_ == 0 || block_.empty()) return traits_type::eof();
        ssize_t got = 0;
        do {
            got = ::read(fd_, block_.data(), std::min(block_.size(), left_));
        } while (got < 0 && errno == EINTR);
        if (got < 0) ThrowFileError("Cannot read", path_, errno);
        if (got == 0) return traits_type::eof();  // shrank meanwhile
        left_ -= static_cast<std::size_t>(got);
        setg(block_.data(), block_.data(), block_.data() + got);
        return traits_type::to_int_type(block_[0]);
    }

private:
    int fd_;
    std::string path_;
    std::size_t left_;
    std::vector<char> block_;
};

// Whole numbers are written without a fraction ("40", not "40.0"): those a
// double holds exactly as an integer.
bool IsWrittenWhole(double v) {
    return v == std::trunc(v) && std::fabs(v) < 9007199254740992.0;
}

// The text of one JSON value: a number, whole ones without a fraction
// ("40", not "40.0"), others in the fewest digits that read back the same.
void PutNumber(std::string& out, double v) {
    char digits[32];
    const bool whole = IsWrittenWhole(v);
    const auto end =
        whole ? std::to_chars(digits, digits + sizeof digits, static_cast<long long>(v)).ptr
              : std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

void PutText(std::string& out, const std::string& text) {
    out += json(text).dump();
}

void PutNumbers(std::string& out, std::span<const double> values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        PutNumber(out, values[i]);
    }
    out += ']';
}

// The field of a selection kind, in the shape the reader takes.
void PutSelections(std::string& out, const SelectionKind& kind, std::span<const double> values) {
    const std::size_t width = StoredWidth(kind.stored);
    if (kind.perImage == 1 || width == 1) return PutNumbers(out, values);
    out += '[';
    for (std::size_t at = 0; at + width <= values.size(); at += width) {
        if (at > 0) out += ", ";
        PutNumbers(out, values.subspan(at, width));
    }
    out += ']';
}

// A member of an object written on one line: `"name": ` after the separator.
void PutKey(std::string& out, bool& first, std::string_view name) {
    out += first ? "" : ", ";
    first = false;
    out += '"';
    out.append(name);
    out += "\": ";
}

void PutSwitches(std::string& out, bool& first, const StageSwitches& s) {
    const std::pair<const char*, const std::optional<bool>*> fields[] = {
        {"PreTiltedYesNo", &s.PreTiltedYesNo},
        {"PreFlattenYesNo", &s.PreFlattenYesNo},
        {"SaveTiltedData", &s.SaveTiltedData},
        {"SaveFlattenData", &s.SaveFlattenData}};
    for (const auto& [name, value] : fields) {
        if (!*value) continue;
        PutKey(out, first, name);
        out += **value ? "true" : "false";
    }
}

// One image entry, on one line.
void PutImage(std::string& out, const SessionImage& image) {
    bool first = true;
    out += '{';
    PutKey(out, first, "index");
    PutNumber(out, image.index);
    PutKey(out, first, "skip");
    out += image.skip ? "true" : "false";
    if (!image.settings.empty() || image.layout) {
        PutKey(out, first, "settings");
        bool firstSwitch = true;
        out += '{';
        PutSwitches(out, firstSwitch, image.settings);
        if (image.layout) {
            PutKey(out, firstSwitch, "PicoScanVersion");
            PutText(out, LayoutText(*image.layout));
        }
        out += '}';
    }
    for (const SelectionKind& kind : kSelectionKinds) {
        if (!image.selections.contains(kind.ask)) continue;
        PutKey(out, first, kind.sessionKey);
        PutSelections(out, kind, image.selections.find(kind.ask));
    }
    // The corner comes with the roughness area of index 0, which no later
    // kind shares an image with.
    if (image.corner) {
        PutKey(out, first, "corner");
        PutText(out, *image.corner);
    }
    const std::pair<const char*, const std::optional<double>*> reference[] = {
        {"ReferenceVolume", &image.reference.volume}, {"ReferenceHeight", &image.reference.height}};
    for (const auto& [name, value] : reference) {
        if (!*value) continue;
        PutKey(out, first, name);
        PutNumber(out, **value);
    }
    out += '}';
}

// A number as a JSON value, whole ones without a fraction.
ordered Num(double v) {
    if (IsWrittenWhole(v)) return static_cast<long long>(v);
    return v;
}

void PutReference(ordered& object, const ResultsReference& r) {
    if (r.volume) object["ReferenceVolume"] = Num(*r.volume);
    if (r.height) object["ReferenceHeight"] = Num(*r.height);
}

// A run's fields but its canvas and images, as a JSON object.
ordered RunHead(const SessionRun& run) {
    ordered object;
    object["input"] = run.input;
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
    return object;
}

// `value`'s text with two-space indent, its lines after the first indented
// by `indent` more.
std::string Indented(const ordered& value, std::size_t indent) {
    std::string text = value.dump(2);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\n') out.append(indent, ' ');
    }
    return out;
}

// A list of `items`, each on a line of its own `indent` spaces in, the
// closing bracket two spaces less.
template <class Item, class Put>
void PutLines(std::string& out, const std::vector<Item>& items, std::size_t indent, Put put) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += i > 0 ? ",\n" : "\n";
        out.append(indent, ' ');
        put(out, items[i]);
    }
    if (!items.empty()) {
        out += '\n';
        out.append(indent - 2, ' ');
    }
    out += ']';
}

void PutRun(std::string& out, const SessionRun& run) {
    out += "{\n";
    const ordered head = RunHead(run);
    for (const auto& [name, value] : head.items()) {
        out += "      \"" + name + "\": " + Indented(value, 6) + ",\n";
        if (name != "input") continue;
        out += "      \"canvas\": ";
        PutNumbers(out, run.canvas);
        out += ",\n";
    }
    out += "      \"images\": ";
    PutLines(out, run.images, 8, PutImage);
    out += "\n    }";
}

}  // namespace

namespace {

// A kind's place in the table (its bit and its order in an entry's block).
std::size_t KindPlace(Ask kind) {
    const SelectionKind* row = FindSelectionKind(kind);
    if (!row) throw std::invalid_argument("no selection kind");
    return static_cast<std::size_t>(row - kSelectionKinds.data());
}

std::size_t KindSize(std::size_t place) {
    const SelectionKind& kind = kSelectionKinds[place];
    return static_cast<std::size_t>(kind.perImage * StoredWidth(kind.stored));
}

// Where the numbers of the kind at `place` start in a block that holds the
// kinds of the bits set in `held`.
std::size_t KindOffset(uint8_t held, std::size_t place) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < place; ++k)
        if (held >> k & 1u) at += KindSize(k);
    return at;
}

}  // namespace

StoredSelections::StoredSelections(
    std::initializer_list<std::pair<Ask, std::vector<double>>> kinds) {
    for (const auto& [kind, values] : kinds) set(kind, values);
}

bool StoredSelections::contains(Ask kind) const {
    const SelectionKind* row = FindSelectionKind(kind);
    return row && (held_ >> (row - kSelectionKinds.data()) & 1u);
}

std::span<const double> StoredSelections::find(Ask kind) const {
    if (!contains(kind)) return {};
    const std::size_t place = KindPlace(kind);
    return std::span(values_).subspan(KindOffset(held_, place), KindSize(place));
}

std::vector<double> StoredSelections::at(Ask kind) const {
    if (!contains(kind)) throw std::out_of_range("the entry holds no selection of this kind");
    const std::span<const double> values = find(kind);
    return {values.begin(), values.end()};
}

void StoredSelections::set(Ask kind, std::span<const double> values) {
    const std::size_t place = KindPlace(kind);
    if (values.size() != KindSize(place))
        throw std::invalid_argument("a selection kind's numbers are all of its selections'");
    erase(kind);
    const auto at = static_cast<std::ptrdiff_t>(KindOffset(held_, place));
    values_.insert(values_.begin() + at, values.begin(), values.end());
    held_ |= static_cast<uint8_t>(1u << place);
}

void StoredSelections::erase(Ask kind) {
    if (!contains(kind)) return;
    const std::span<const double> values = find(kind);
    const auto from = values_.begin() + (values.data() - values_.data());
    values_.erase(from, from + static_cast<std::ptrdiff_t>(values.size()));
    held_ &= static_cast<uint8_t>(~(1u << KindPlace(kind)));
}

std::size_t StoredSelections::size() const {
    return static_cast<std::size_t>(std::popcount(held_));
}

void StoreSelection(SessionImage& image, const SelectionStep& step, const Gesture& gesture) {
    const SelectionKind* kind = FindSelectionKind(step.kind);
    if (!kind) return;
    const int slot = kind->perImage > 1 ? step.number - 1 : 0;
    if (slot < 0 || slot >= kind->perImage) return;
    const std::size_t width = StoredWidth(kind->stored);
    std::vector<double> values(kind->perImage * width);
    if (image.selections.contains(kind->ask)) values = image.selections.at(kind->ask);
    const std::vector<double> stored = StoredValue(kind->stored, gesture);
    std::copy(stored.begin(), stored.end(), values.begin() + slot * width);
    image.selections.set(kind->ask, values);
}

std::vector<Gesture> StoredGestures(const SessionImage& image, Ask kind) {
    const SelectionKind* k = FindSelectionKind(kind);
    if (!k || !image.selections.contains(kind)) return {};
    const std::span<const double> values = image.selections.find(kind);
    const std::size_t width = StoredWidth(k->stored);
    std::vector<Gesture> gestures;
    for (std::size_t at = 0; at + width <= values.size(); at += width)
        gestures.push_back(GestureFromStored(k->stored, values.subspan(at, width)));
    return gestures;
}

std::string SessionText(const Session& session) {
    std::string out = "{\n  \"format\": ";
    PutText(out, kFormat);
    out += ",\n  \"version\": " + std::to_string(kVersion) + ",\n";
    if (session.results) {
        out += "  \"results\": ";
        PutText(out, *session.results);
        out += ",\n";
    }
    out += "  \"runs\": ";
    PutLines(out, session.runs, 4, PutRun);
    out += "\n}\n";
    return out;
}

Session ParseSession(const std::string& text, const std::string& source) {
    return ParseSessionFrom(text, source);
}

Session ReadSession(const std::string& path) {
    std::size_t size = 0;
    const OpenedFile file = OpenWithin(path, kMaxSessionFileSize, size);
    FileBlocks blocks(file.fd(), path, size);
    std::istream stream(&blocks);
    return ParseSessionFrom(stream, path);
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
