// QRCodeView on a rendered window: the code is read back from the window's pixels by zbar and must
// give the text it was made from; its modules stay sharp at any size; a text too long for a QR
// code at level M draws nothing.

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

#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::decodeQRCodes;

struct Rendered {
    QImage image; // the code's area of the window
    bool hasCode = false;
};

// Draws `text` as a size x size QR code, with a white margin around it, and grabs it.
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
            width: codeSize + 60
            height: codeSize + 60
            color: "white"
            visible: true
            QRCodeView {
                objectName: "code"
                x: 30
                y: 30
                width: window.codeSize
                height: window.codeSize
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
    rendered.image = window->grabWindow().copy(30, 30, size, size);
    return rendered;
}

bool onlyBlackAndWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255))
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
        {"a short word at an odd scale", QStringLiteral("doge"), 173},
        {"a long text", QString(600, QLatin1Char('x')) + QStringLiteral("end"), 400},
        {"the longest text that fits", QString(2331, QLatin1Char('7')), 177 * 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered rendered = render(c.text, c.size);
        EXPECT_TRUE(rendered.hasCode);
        EXPECT_TRUE(onlyBlackAndWhite(rendered.image)) << "modules drawn with smoothing";
        EXPECT_EQ(decodeQRCodes(rendered.image), std::vector<std::string>{c.text.toStdString()});
    }
}

TEST(QRCodeView, DrawsNothingForATextThatDoesNotFit)
{
    for (const QString &text : {QString(2332, QLatin1Char('7')), QString()}) {
        SCOPED_TRACE(text.size());
        const Rendered rendered = render(text, 200);
        EXPECT_FALSE(rendered.hasCode);
        QImage white(rendered.image.size(), rendered.image.format());
        white.fill(Qt::white);
        EXPECT_EQ(rendered.image, white);
        EXPECT_TRUE(decodeQRCodes(rendered.image).empty());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return orvanta::test::runGuiTests(argc, argv);
}
