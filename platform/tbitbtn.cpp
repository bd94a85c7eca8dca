#include "tbitbtn.h"

#include <QApplication>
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

// The stock picture of a kind, drawn anew for the size and the device pixels
// it is shown at; Qt greys it for a disabled button.
QIcon glyph(TBitBtn::Kind kind)
{
    const char *name = glyphName(kind);
    return name ? QIcon(QStringLiteral(":/glyphs/%1.svg").arg(QLatin1String(name))) : QIcon();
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
