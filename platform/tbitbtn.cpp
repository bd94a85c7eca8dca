#include "tbitbtn.h"

#include <QIcon>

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

// The stock picture of a kind, drawn for the button sizes of 96 and 120 dpi
// and for screens with twice as many device pixels.
QIcon glyph(TBitBtn::Kind kind)
{
    QIcon icon;
    if (const char *name = glyphName(kind)) {
        for (int size : { 16, 20, 40 })
            icon.addFile(QStringLiteral(":/glyphs/%1-%2.png").arg(QLatin1String(name)).arg(size),
                         QSize(size, size));
    }
    return icon;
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
    if (kind_ == bkClose)
        window()->close();
    else
        emit OnClick();
}
