#include "platform/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace orvanta::fonts {
namespace {

bool isWebFont(std::string_view file)
{
    std::string name(file);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name.ends_with(".woff") || name.ends_with(".woff2");
}

// One face of one family: the files that hold the same face have the same key.
using FaceKey = std::tuple<std::string, std::string, int>;

std::string text(FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch
               ? std::string(reinterpret_cast<const char *>(value))
               : std::string();
}

FaceKey faceOf(FcPattern *pattern)
{
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return {text(pattern, FC_FAMILY), text(pattern, FC_STYLE), index};
}

std::string xmlEscaped(std::string_view raw)
{
    std::string out;
    for (const char c : raw) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

void skipWebFontCopies()
{
    const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(
        FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config)
        return;
    // Read only: the set belongs to the configuration.
    const FcFontSet *system = FcConfigGetFonts(config.get(), FcSetSystem);
    std::vector<std::pair<std::string, FaceKey>> copies;
    std::set<FaceKey> plain;
    for (int i = 0; system && i < system->nfont; ++i) {
        const std::string file = text(system->fonts[i], FC_FILE);
        if (isWebFont(file))
            copies.emplace_back(file, faceOf(system->fonts[i]));
        else
            plain.insert(faceOf(system->fonts[i]));
    }
    // Fontconfig matches these against file names as patterns in which only '*' and '?' are
    // special: a name holding either is left alone rather than matched loosely.
    std::string rejected;
    for (const auto &[file, face] : copies) {
        if (plain.count(face) && file.find_first_of("*?") == std::string::npos)
            rejected += "<glob>" + xmlEscaped(file) + "</glob>";
    }
    if (!rejected.empty()) {
        const std::string rules = "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont>" +
                                  rejected + "</rejectfont></selectfont></fontconfig>";
        if (!FcConfigParseAndLoadFromMemory(
                config.get(), reinterpret_cast<const FcChar8 *>(rules.c_str()), FcFalse) ||
            !FcConfigBuildFonts(config.get()))
            return;
    }
    // The current configuration holds a reference of its own.
    FcConfigSetCurrent(config.get());
}

} // namespace orvanta::fonts
