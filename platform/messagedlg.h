#pragma once

// A modal message in the form's style: a caption and an icon chosen by the
// type, the text with carriage returns as line breaks, the given buttons with
// the first as the default, and the box centred on the monitor that holds its
// window. Esc and the close button of the box answer with Cancel if there is
// one, else with the first button.

#include <QFlags>
#include <QString>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

enum TMsgDlgBtn { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Shows the message and returns the button that dismissed it.
TMsgDlgBtn MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons);
