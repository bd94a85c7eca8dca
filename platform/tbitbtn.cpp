#include "tbitbtn.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <array>

namespace {

const char *glyphName(TBitBtn::Kind kind)
{
    switch (kind) {
    case TBitBtn::bkOK:
        return "ok";
    case TBitBtn::bkRetry:
        return "retry";
    case TBitBtn::bkHelp:
        return "help";
    case TBitBtn::bkClose:
        return "close";
    case TBitBtn::bkCustom:
        break;
    }
    return nullptr;
}

// The stock picture of a kind, drawn from its SVG art for the size, in device
// pixels, that it is shown at. Each kind's art is parsed once, for every
// button of the kind, and kept while the application runs. A disabled, active
// or selected button shows the picture as the style makes it for that state
// (greyed while disabled), as Qt's own SVG icons do.
class Glyph : public QIconEngine
{
public:
    explicit Glyph(TBitBtn::Kind kind)
        : kind_(kind)
    { }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const QString key = QStringLiteral("kalvero-glyph-%1-%2x%3-%4")
                                .arg(kind_)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(mode);
        QPixmap shown;
        if (QPixmapCache::find(key, &shown))
            return shown;
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        art()->render(&painter);
        painter.end();
        shown = QPixmap::fromImage(drawn);
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            shown = QApplication::style()->generatedIconPixmap(mode, shown, &option);
        }
        QPixmapCache::insert(key, shown);
        return shown;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QIconEngine *clone() const override { return new Glyph(kind_); }

private:
    QSvgRenderer *art() const
    {
        static std::array<QPointer<QSvgRenderer>, TBitBtn::bkClose + 1> parsed;
        QPointer<QSvgRenderer> &renderer = parsed.at(kind_);
        if (!renderer) {
            renderer = new QSvgRenderer(
                QStringLiteral(":/glyphs/%1.svg").arg(QLatin1String(glyphName(kind_))), qApp);
        }
        return renderer;
    }

    TBitBtn::Kind kind_;
};

QIcon glyph(TBitBtn::Kind kind)
{
    return glyphName(kind) ? QIcon(new Glyph(kind)) : QIcon();
}

} // namespace

TBitBtn::TBitBtn(QWidget *parent)
    : QPushButton(parent)
{
    setIconSize(QSize(20, 20));
    connect(this, &QAbstractButton::clicked, this, &TBitBtn::handleClick);
}

void TBitBtn::setKind(Kind kind)
{
    kind_ = kind;
    setIcon(glyph(kind));
    setDefault(kind == bkOK);
    if (kind == bkClose && text().isEmpty())
        setText(QStringLiteral("&Schließen"));
}

void TBitBtn::handleClick()
{
    // While a modal message is open, the window behind it takes no input: no
    // click reaches it by mouse or key, and none by a screen reader's or a
    // switch device's action either.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window())
        return;
    if (kind_ == bkClose)
        window()->close();
    else
        emit OnClick();
}
