// QRCodeView on a rendered window: the code is read back from the window's pixels by zbar and must
// give the text it was made from; at any size its modules are sharp squares of one whole number of
// pixels with a quiet zone of at least four modules around them, and at its own size the modules
// come nearest to 200 pixels wide; a text too long for a QR code at level M draws nothing.

#include "cpp/QmlModule.h"
#include "support/GuiTestMain.h"
#include "support/ZbarDecode.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::CodeGeometry;
using viewtest::decodeQRCodes;
using viewtest::measureCode;

struct Rendered {
    QImage image; // the code's area of the window
    bool hasCode = false;
};

// Draws `text` as a size x size QR code (at its own size for 0) on a grey window and grabs the
// code's area.
Rendered render(const QString &text, int size)
{
    QQmlEngine engine;
    orvanta::addOrvantaModule(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        import Orvanta
        Window {
            id: window
            required property string codeText
            required property int codeSize
            width: code.width + 60
            height: code.height + 60
            color: "#808080"
            visible: true
            QRCodeView {
                id: code
                objectName: "code"
                x: 30
                y: 30
                width: window.codeSize > 0 ? window.codeSize : implicitWidth
                height: window.codeSize > 0 ? window.codeSize : implicitHeight
                text: window.codeText
            }
        }
    )",
                      QUrl(QStringLiteral("qrc:/QRCodeViewTest.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("codeText"), text}, {QStringLiteral("codeSize"), size}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (window == nullptr) {
        ADD_FAILURE() << component.errorString().toStdString();
        return {};
    }
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *code = window->findChild<QQuickItem *>(QStringLiteral("code"));
    Rendered rendered;
    rendered.hasCode = code->property("hasCode").toBool();
    rendered.image = window->grabWindow().copy(30, 30, int(code->width()), int(code->height()));
    return rendered;
}

// Only the code's black and white and the window's grey: nothing smoothed.
bool onlyBlackAndWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255) &&
                pixel != qRgb(0x80, 0x80, 0x80))
                return false;
        }
    }
    return true;
}

struct Case {
    const char *name;
    QString text;
    int size;
};

TEST(QRCodeView, RendersACodeThatReadsBackAsItsText)
{
    const Case cases[] = {
        {"an address", QStringLiteral("DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L"), 200},
        {"an address at an odd scale", QStringLiteral("DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L"), 211},
        {"a short word at an odd scale", QStringLiteral("doge"), 173},
        {"a long text", QString(600, QLatin1Char('x')) + QStringLiteral("end"), 400},
        {"the longest text that fits", QString(2331, QLatin1Char('7')), 185 * 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered rendered = render(c.text, c.size);
        EXPECT_TRUE(rendered.hasCode);
        EXPECT_TRUE(onlyBlackAndWhite(rendered.image)) << "modules drawn with smoothing";
        EXPECT_EQ(decodeQRCodes(rendered.image), std::vector<std::string>{c.text.toStdString()});

        // As large as fits with its quiet zone, centred, every module the same whole squares.
        const std::optional<CodeGeometry> code = measureCode(rendered.image);
        ASSERT_TRUE(code.has_value());
        EXPECT_TRUE(code->sharp);
        EXPECT_EQ(code->module, c.size / (code->modules + 8));
        for (const int margin : {code->left, code->top, code->right, code->bottom})
            EXPECT_GE(margin, 4 * code->module);
        EXPECT_LE(std::abs(code->left - code->right), 1);
        EXPECT_LE(std::abs(code->top - code->bottom), 1);
    }
}

// At its own size the code is its modules, as near to 200 pixels wide as whole pixels allow, and
// a quiet zone of exactly four modules, with nothing around it.
TEST(QRCodeView, TakesTheSizeOfWholeModulesNearestTo200)
{
    const struct {
        const char *name;
        QString text;
        int modules;
        int module;
    } cases[] = {
        {"an address: 29 modules of 7", QStringLiteral("DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L"), 29,
         7},
        {"a word: 21 modules of 10", QStringLiteral("doge"), 21, 10},
        {"a long text: 57 modules of 4", QString(200, QLatin1Char('x')), 57, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered rendered = render(c.text, 0);
        EXPECT_EQ(decodeQRCodes(rendered.image), std::vector<std::string>{c.text.toStdString()});
        const std::optional<CodeGeometry> code = measureCode(rendered.image);
        ASSERT_TRUE(code.has_value());
        EXPECT_TRUE(code->sharp);
        EXPECT_EQ(code->modules, c.modules);
        EXPECT_EQ(code->module, c.module);
        for (const int margin : {code->left, code->top, code->right, code->bottom})
            EXPECT_EQ(margin, 4 * c.module);
        EXPECT_EQ(rendered.image.width(), (c.modules + 8) * c.module);
    }
}

TEST(QRCodeView, DrawsNothingForATextThatDoesNotFit)
{
    for (const QString &text : {QString(2332, QLatin1Char('7')), QString()}) {
        SCOPED_TRACE(text.size());
        const Rendered rendered = render(text, 200);
        EXPECT_FALSE(rendered.hasCode);
        QImage grey(rendered.image.size(), rendered.image.format());
        grey.fill(QColor("#808080"));
        EXPECT_EQ(rendered.image, grey);
        EXPECT_TRUE(decodeQRCodes(rendered.image).empty());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return orvanta::test::runGuiTests(argc, argv);
}
