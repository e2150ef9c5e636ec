// The process's font configuration: a web-font copy of a face installed as a plain file too is
// skipped, a face installed only as a web font stays. Real font files in a font folder of the
// test's own, read by fontconfig through a configuration that names only that folder.
#include "platform/Fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// The symbol font as its package installs it: one face as TrueType, WOFF and WOFF2.
const QString kSymbolFonts = QStringLiteral("/usr/share/fonts/%1/material-design-icons-iconfont/");
const QString kTrueType = QStringLiteral("MaterialIcons-Regular.ttf");
const QString kWoff = QStringLiteral("MaterialIcons-Regular.woff");
const QString kWoff2 = QStringLiteral("MaterialIcons-Regular.woff2");

QString installed(const QString &name)
{
    return kSymbolFonts.arg(name.endsWith(QStringLiteral(".ttf")) ? QStringLiteral("truetype")
                                                                   : QStringLiteral("woff")) +
           name;
}

// The files of a family that the process's current configuration lists, by name.
std::vector<std::string> filesOf(const char *family)
{
    FcPattern *pattern =
        FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, static_cast<char *>(nullptr));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, static_cast<char *>(nullptr));
    FcFontSet *found = FcFontList(nullptr, pattern, objects);
    std::vector<std::string> names;
    for (int i = 0; found && i < found->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            names.push_back(QFileInfo(QFile::decodeName(reinterpret_cast<char *>(file)))
                                .fileName()
                                .toStdString());
    }
    std::sort(names.begin(), names.end());
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return names;
}

struct Case {
    const char *what;
    QStringList installedFiles;
    std::vector<std::string> listed;
};

// A case by what it installs, in the test's name.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.what;
}

class FontsTest : public ::testing::TestWithParam<Case> {};

TEST_P(FontsTest, WebFontCopiesOfAnInstalledFaceAreSkipped)
{
    const Case &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fonts = dir.filePath(QStringLiteral("fonts dir & more"));
    ASSERT_TRUE(QDir().mkpath(fonts));
    for (const QString &name : c.installedFiles) {
        ASSERT_TRUE(QFile::exists(installed(name))) << installed(name).toStdString();
        ASSERT_TRUE(QFile::copy(installed(name), fonts + QLatin1Char('/') + name));
    }
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>%1</dir>"
                                "<cachedir>%2</cachedir></fontconfig>")
                     .arg(fonts.toHtmlEscaped(), dir.filePath(QStringLiteral("cache")).toHtmlEscaped())
                     .toUtf8());
    config.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));

    fonts::skipWebFontCopies();

    EXPECT_EQ(filesOf("Material Icons"), c.listed) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Copies, FontsTest,
    ::testing::Values(
        Case{"TrueType beside both web copies", {kTrueType, kWoff, kWoff2}, {kTrueType.toStdString()}},
        Case{"the WOFF2 copy alone", {kWoff2}, {kWoff2.toStdString()}},
        Case{"both web copies, no plain file", {kWoff, kWoff2},
             {kWoff.toStdString(), kWoff2.toStdString()}}),
    [](const ::testing::TestParamInfo<Case> &info) {
        return std::to_string(info.index);
    });

} // namespace
} // namespace orvanta
