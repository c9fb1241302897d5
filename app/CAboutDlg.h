// CAboutDlg: the About box (dialog 200): the program's icon, its description, version and copyright
// from the version block, and below them the versions of Qt and libvterm and where the profile and the
// drivers are, so that a user can read them off when asked.
#pragma once

#include "res/VersionBlock.h"

#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 200;
    static constexpr int kTitleId = 3083;
    static constexpr int kVersionId = 3084;
    static constexpr int kCopyrightId = 3085;

    // `versionBlock` is the block that the program file carries (null: none); tests hand in others.
    explicit CAboutDlg(QWidget* parent = nullptr, const CVersionBlock* versionBlock = &ProgramVersionBlock());

    // The copyright text for a static control: a second "&" in front of the first one, so that the
    // control shows that ampersand; later ones are left as they are.
    static QString DoubleFirstAmpersand(const QString& text);
    // What a static control shows of its text: "&&" is one ampersand, a single "&" only marks the next
    // letter as the mnemonic and is not shown.
    static QString StaticDisplayText(const QString& text);

    // The text of control id as the dialog resource or the initialisation set it, before display.
    QString GetDlgItemText(int id) const;

private:
    void OnInitDialog(const CVersionBlock* versionBlock);
    void SetDlgItemText(int id, const QString& text);
    QLabel* Item(int id) const;
};
