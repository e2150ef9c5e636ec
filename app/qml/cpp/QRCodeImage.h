#pragma once
// A QR code drawn from a text: the text's UTF-8 bytes encoded by libqrencode at error correction
// level M, each module a sharp square (nearest-neighbour scaling, no smoothing) filling the item.
// A text too long for any QR code at that level draws nothing, and `hasCode` is false.
// The QML component QRCodeView wraps it.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

class QRCodeImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY textChanged)
    // Modules per side, 0 without a code.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QRCodeImage(QQuickItem *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    bool hasCode() const { return !code_.isNull(); }
    int modules() const { return code_.width(); }

    // One pixel per module, dark modules black and light ones white; null when the text does not
    // fit.
    static QImage encode(const QString &text);

    void paint(QPainter *painter) override;

signals:
    void textChanged();

private:
    QString text_;
    QImage code_;
};

} // namespace orvanta
