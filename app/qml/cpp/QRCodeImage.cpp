#include "cpp/QRCodeImage.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace orvanta {

QRCodeImage::QRCodeImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    setSmooth(false);
    setMipmap(false);
    setOpaquePainting(false);
}

void QRCodeImage::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    code_ = encode(text_);
    emit textChanged();
    update();
}

QImage QRCodeImage::encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    const int width = code->width;
    QImage image(width, width, QImage::Format_RGB32);
    for (int y = 0; y < width; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = (code->data[y * width + x] & 1) != 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return image;
}

void QRCodeImage::paint(QPainter *painter)
{
    if (code_.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawImage(QRectF(0, 0, width(), height()), code_);
}

} // namespace orvanta
