// The session parser on arbitrary text. Invariants: it either returns a
// session or throws an Error naming the file (never another exception), and a
// session it accepts survives writing and reading back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/error.h"
#include "io/session_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    tower::Session session;
    try {
        session = tower::ParseSession(text, "fuzz.session.json");
    } catch (const tower::Error& e) {
        if (std::string_view(e.what()).find("fuzz.session.json") == std::string_view::npos) {
            std::abort();
        }
        return 0;
    }
    const std::string written = tower::SessionText(session);
    const tower::Session back = tower::ParseSession(written, "written");
    if (!(back == session)) std::abort();
    return 0;
}
