#pragma once

// A list's edge and its selection, seen on every theme. The edge, the line
// the style draws around the list, is drawn over in the theme's dark shade,
// made darker, or lighter, until it stands out against the window as a
// control's edge must: on a white-on-black theme the style's own line is
// black on black, and an empty list would be an invisible area. A selected
// item's text is drawn in the theme's colour for it where that reads against
// the selection, else in black or white, whichever reads better: one of
// them reads on any colour (4.58:1 at the least), so the selection keeps the
// theme's colour. The list follows the theme when the desktop changes it.

#include <QObject>

class QAbstractScrollArea;

class ListColours : public QObject
{
public:
    // The list shows its edge and selection so from now on; this belongs to
    // the list.
    explicit ListColours(QAbstractScrollArea *list);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepSelectionReadable();
    void paintEdge();

    QAbstractScrollArea *list_;
    bool adapting_ = false;
};
