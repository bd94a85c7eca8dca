#include "messagedlg.h"

#include "focusmark.h"
#include "screencentring.h"
#include "screenscale.h"
#include "tform.h"
#include "x11window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextOption>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

struct TypeLook
{
    const char *caption;
    QMessageBox::Icon icon;
    QStyle::StandardPixmap picture;
};

TypeLook lookOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return { "Warnung", QMessageBox::Warning, QStyle::SP_MessageBoxWarning };
    case TMsgDlgType::mtError:
        return { "Fehler", QMessageBox::Critical, QStyle::SP_MessageBoxCritical };
    case TMsgDlgType::mtInformation:
        return { "Informationen", QMessageBox::Information, QStyle::SP_MessageBoxInformation };
    case TMsgDlgType::mtConfirmation:
        return { "Bestätigen", QMessageBox::Question, QStyle::SP_MessageBoxQuestion };
    }
    return { "", QMessageBox::NoIcon, QStyle::SP_CustomBase };
}

struct ButtonLook
{
    TMsgDlgBtn button;
    QMessageBox::ButtonRole role;
    const char *caption;
};

constexpr ButtonLook buttonLooks[] = {
    { mbYes, QMessageBox::YesRole, "&Ja" },
    { mbNo, QMessageBox::NoRole, "&Nein" },
    { mbOK, QMessageBox::AcceptRole, "OK" },
    { mbCancel, QMessageBox::RejectRole, "Abbrechen" },
};

QString withLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// The text stands in lines as long as the room the screen leaves the box
// allows: a line wraps only where the free area's width cannot hold it. Qt's
// message box would wrap at a narrower limit of its own, so the text is given
// the width of its longest line, up to the room's width less what stands
// beside it. Where the box is then too high for the room, its type is made
// smaller, the lines still taking that width, until it fits. Qt would make no
// message box wider than 1000 pixels, too narrow for the lines at a high
// density: the box keeps the width its lines are given.
//
// The box is drawn at its screen's scale (ScreenScale): its type, its picture,
// its buttons, its margins and the gaps between its parts each as Qt's style
// draws them at 96 dpi, times that scale. They are sized anew when the scale
// changes.
class Wrapping
{
public:
    Wrapping(QMessageBox &box, QStyle::StandardPixmap picture)
        : box_(box)
        , label_(box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        , pictureLabel_(box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        , font_(box.font())
        , picture_(picture)
    { }

    void fitInto(QSize room)
    {
        const double scale = ScreenScale::of(box_.screen()).design;
        if (!label_ || (room == room_ && scale == scale_))
            return;
        room_ = room;
        scale_ = scale;
        QFont font = font_;
        font.setPixelSize(static_cast<int>(std::lround(
            (font_.pointSizeF() > 0 ? font_.pointSizeF() * 96 / 72 : font_.pixelSize()) * scale)));
        box_.setFont(font);
        sizeControls(scale);
        // What stands beside the text, the picture and the margins, keeps
        // its width whatever the type.
        wrapAt(room.width());
        const int chrome = box_.layout()->totalMinimumSize().width() - label_->minimumWidth();
        for (;;) {
            wrapAt(room.width() - chrome);
            const int pixels = QFontInfo(font).pixelSize();
            if (fits(room) || pixels <= smallest)
                return;
            font.setPixelSize(pixels - 1);
            box_.setFont(font);
        }
    }

private:
    // The smallest type, in pixels, that the text is made smaller to.
    static constexpr int smallest = 6;

    // Qt's styles give a button with a caption at least this width, in pixels
    // at 96 dpi, whatever the density.
    static constexpr int buttonWidth = 80;

    // A length as the style gives it at 96 dpi, times the scale.
    int scaled(QStyle::PixelMetric metric, double scale, QStyle::State state = {}) const
    {
        QStyleOption option;
        at96(option);
        option.state = state;
        return static_cast<int>(std::lround(box_.style()->pixelMetric(metric, &option) * scale));
    }

    // The style sizes what it draws by the density its option's type is
    // measured at: here a screen of 96 dpi.
    void at96(QStyleOption &option) const
    {
        static QImage device = [] {
            QImage image(1, 1, QImage::Format_RGB32);
            image.setDotsPerMeterX(static_cast<int>(std::lround(96 / 0.0254)));
            image.setDotsPerMeterY(static_cast<int>(std::lround(96 / 0.0254)));
            return image;
        }();
        option.initFrom(&box_);
        option.fontMetrics = QFontMetrics(font_, &device);
    }

    // What a button adds around its caption, in height, at 96 dpi.
    int buttonEdges(const QPushButton *button) const
    {
        QStyleOptionButton option;
        at96(option);
        option.features = button->autoDefault() ? QStyleOptionButton::AutoDefaultButton
                                                : QStyleOptionButton::None;
        return box_.style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0)).height();
    }

    // The margins, the gaps and the buttons' edges as Qt's style makes them
    // at 96 dpi, each button at least as wide as Qt makes it there and as
    // high as its caption with those edges, and the
    // picture at the size of its art at 96 dpi, all times the scale: art
    // smaller than that is drawn larger.
    void sizeControls(double scale)
    {
        if (auto *grid = qobject_cast<QGridLayout *>(box_.layout())) {
            const QStyle::State window = QStyle::State_Window;
            grid->setContentsMargins(scaled(QStyle::PM_LayoutLeftMargin, scale, window),
                                     scaled(QStyle::PM_LayoutTopMargin, scale, window),
                                     scaled(QStyle::PM_LayoutRightMargin, scale, window),
                                     scaled(QStyle::PM_LayoutBottomMargin, scale, window));
            grid->setHorizontalSpacing(scaled(QStyle::PM_LayoutHorizontalSpacing, scale));
            grid->setVerticalSpacing(scaled(QStyle::PM_LayoutVerticalSpacing, scale));
            for (int i = 0; i < grid->count(); ++i) {
                if (QSpacerItem *gap = grid->itemAt(i)->spacerItem()) {
                    if (gapWidth_ < 0)
                        gapWidth_ = gap->sizeHint().width();
                    gap->changeSize(static_cast<int>(std::lround(gapWidth_ * scale)), 0,
                                    QSizePolicy::Fixed, QSizePolicy::Fixed);
                }
            }
        }
        if (auto *buttonRow = box_.findChild<QDialogButtonBox *>())
            buttonRow->layout()->setSpacing(scaled(QStyle::PM_LayoutHorizontalSpacing, scale));
        for (auto *button : box_.findChildren<QPushButton *>()) {
            button->setMinimumWidth(static_cast<int>(std::lround(buttonWidth * scale)));
            button->setFixedHeight(QFontMetrics(box_.font()).height()
                                   + static_cast<int>(std::lround(buttonEdges(button) * scale)));
        }
        if (!pictureLabel_ || picture_ == QStyle::SP_CustomBase)
            return;
        QStyle *style = box_.style();
        const QIcon art = style->standardIcon(picture_, nullptr, &box_);
        QStyleOption option;
        at96(option);
        const int size96 = style->pixelMetric(QStyle::PM_MessageBoxIconSize, &option);
        const QSize size = art.actualSize(QSize(size96, size96)) * scale;
        QPixmap picture = art.pixmap(size);
        if (picture.size() != size)
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pictureLabel_->setPixmap(picture);
    }

    // Lays the box out with the text's lines wrapped at a width at the most.
    void wrapAt(int width)
    {
        label_->setMinimumWidth(std::min(unwrappedWidth(), width));
        // Setting the text again lays the box out for the label's width.
        box_.setText(box_.text());
        keepWidth();
    }

public:
    // Where Qt has made the box narrower than its contents, it is made as
    // wide as they are, and its text wraps between words again.
    void keepWidth()
    {
        QLayout *layout = box_.layout();
        const int wanted = layout->totalMinimumSize().width();
        if (wanted <= box_.width())
            return;
        if (auto *document = label_->findChild<QTextDocument *>()) {
            QTextOption option = document->defaultTextOption();
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            document->setDefaultTextOption(option);
        }
        box_.setFixedSize(wanted, layout->totalHeightForWidth(wanted));
    }

private:
    // The width of the text with each of its lines on one line. The label
    // lays its text out in fractions of a pixel: its width is the longest
    // line's rounded up, with the pixel the text cursor may take.
    int unwrappedWidth() const
    {
        const QFontMetricsF metrics(label_->font());
        qreal widest = 0;
        for (const QString &line : label_->text().split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return static_cast<int>(std::ceil(widest)) + 1;
    }

    bool fits(QSize room) const
    {
        return box_.width() <= room.width() && box_.height() <= room.height();
    }

    QMessageBox &box_;
    QLabel *label_;
    QLabel *pictureLabel_;
    const QFont font_;
    const QStyle::StandardPixmap picture_;
    QSize room_;
    double scale_ = 0;
    int gapWidth_ = -1;
};

// A message box that is told whenever Qt has laid it out anew, at the width
// Qt allows: as it shows itself, and on each request for a new layout.
class MessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    std::function<void()> laidOut;

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        if ((event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) && laidOut)
            laidOut();
        return handled;
    }
};

// The keys the message answers stay its own while it is open, also where the
// window system has given the keyboard to a window that the message blocks:
// on Wayland a click on the window, or the desktop activating it, gives the
// window the keyboard, and the program cannot take it back for the message.
// Qt drops the keys of a blocked window but offers them to the program's
// shortcuts first, so the message holds shortcuts of its own for Enter, Esc and
// its access keys, in use only while another window has the keyboard. Enter
// and Esc then reach the message's focused button as if typed there; an access
// key, with Alt or without as in the message itself, clicks its button.
class KeptKeys
{
public:
    explicit KeptKeys(QMessageBox &box)
        : box_(box)
    {
        for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
            keep(QKeySequence(key), [this, key] { typeIntoBox(key); });
        }
        for (QAbstractButton *button : box.buttons()) {
            const QKeySequence accessKey = QKeySequence::mnemonic(button->text());
            if (accessKey.isEmpty())
                continue;
            const auto click = [button] { button->animateClick(); };
            keep(accessKey, click);
            keep(QKeySequence(accessKey[0].key()), click);
        }
        useWhile(QGuiApplication::focusWindow());
        focusFollowed_ = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &box,
                                          [this](const QWindow *focus) { useWhile(focus); });
    }

    // The box deletes the shortcuts before its window, whose loss of the
    // keyboard would reach them then.
    ~KeptKeys() { QObject::disconnect(focusFollowed_); }

    KeptKeys(const KeptKeys &) = delete;
    KeptKeys &operator=(const KeptKeys &) = delete;

private:
    template<typename Answer> void keep(QKeySequence key, Answer answer)
    {
        auto *shortcut = new QShortcut(key, &box_);
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &box_, answer);
        shortcuts_.push_back(shortcut);
    }

    // Qt offers a key sent to a widget to the shortcuts too; the key is the
    // box's own on its way there.
    void typeIntoBox(Qt::Key key)
    {
        useWhile(nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(box_.focusWidget() ? box_.focusWidget() : &box_, &press);
        useWhile(QGuiApplication::focusWindow());
    }

    void useWhile(const QWindow *focus)
    {
        for (QShortcut *shortcut : shortcuts_)
            shortcut->setEnabled(focus && focus != box_.windowHandle());
    }

    QMessageBox &box_;
    std::vector<QShortcut *> shortcuts_;
    QMetaObject::Connection focusFollowed_;
};

// The window the message belongs to: the active one, else the program's
// visible main window, so that the message is its dialog even when the
// window system has not made any window active.
QWidget *ownerWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<TForm *>(window))
            return window;
    }
    return nullptr;
}

} // namespace

TMsgDlgBtn MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons)
{
    const TypeLook look = lookOf(type);
    MessageBox box(look.icon, QString::fromUtf8(look.caption), withLineFeeds(message),
                   QMessageBox::NoButton, ownerWindow());
    std::vector<std::pair<QPushButton *, TMsgDlgBtn>> added;
    for (const ButtonLook &candidate : buttonLooks) {
        if (buttons.testFlag(candidate.button))
            added.emplace_back(box.addButton(QString::fromUtf8(candidate.caption), candidate.role),
                               candidate.button);
    }
    if (added.empty())
        added.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mbOK);
    box.setDefaultButton(added.front().first);
    for (const auto &[button, kind] : added)
        new FocusMark(button);
    QPushButton *escape = added.front().first;
    for (const auto &[button, kind] : added) {
        if (kind == mbCancel)
            escape = button;
    }
    box.setEscapeButton(escape);
    if (auto *buttonRow = box.findChild<QDialogButtonBox *>())
        buttonRow->setCenterButtons(true);
    Wrapping wrapping(box, look.picture);
    box.laidOut = [&wrapping] { wrapping.keepWidth(); };
    box.winId();
    X11Window::keepOffTaskbars(&box);
    auto *centring = new ScreenCentring(&box, [&wrapping](QSize room) { wrapping.fitInto(room); });
    // The message is drawn anew at a new density, and on a screen of another
    // scale.
    QObject::connect(box.screen(), &QScreen::logicalDotsPerInchChanged, centring,
                     &ScreenCentring::refitted);
    QObject::connect(box.windowHandle(), &QWindow::screenChanged, centring,
                     &ScreenCentring::refitted, Qt::QueuedConnection);
    const KeptKeys keptKeys(box);
    box.exec();
    for (const auto &[button, kind] : added) {
        if (box.clickedButton() == button)
            return kind;
    }
    return mbCancel;
}
