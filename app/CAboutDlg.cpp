// The About box and its texts.
#include "app/CAboutDlg.h"

#include "app/CVantrixApp.h"
#include "app/ShareFiles.h"
#include "records/DriverDirectory.h"
#include "res/CModuleVersion.h"
#include "session/Cp1252Text.h"
#include "session/SystemText.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef VANTRIX_LIBVTERM_VERSION
// Fills the About box in two passes: the constructor lays out labels with placeholder texts, then
// OnInitDialog replaces them with values from the version block, if there is one. A label is found
// by its control id, which is its object name. Its text is kept in two forms, the full one as a
// property and the displayed one with the ampersands resolved. The labels must therefore exist
// before any text is set, which is why OnInitDialog runs at the end of the constructor.
#define VANTRIX_LIBVTERM_VERSION "unknown"
#endif

namespace {

const char kTextProperty[] = "dialogItemText";

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent, const CVersionBlock* versionBlock)
    : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("About Vantrix"));

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    const struct {
        int id;
        const char* text;
    } items[] = {
        { kTitleId, "Title from version info" },
        { kVersionId, "Version number from version info" },
        { kCopyrightId, "Copyright from version info" },
    };
    for (const auto& item : items) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::number(item.id));
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
        // The label must have its object name by now, since SetDlgItemText looks it up by that
        // name.
        SetDlgItemText(item.id, QLatin1String(item.text));
    }

    // Where the files are, for a user asked to send them; selectable so that it can be copied.
    auto* details = new QLabel(this);
    details->setObjectName(QStringLiteral("details"));
    details->setTextFormat(Qt::PlainText);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details->setText(QStringLiteral("Qt %1, libvterm %2\nProfile: %3\nDriver directory: %4")
                         .arg(QLatin1String(qVersion()), QLatin1String(VANTRIX_LIBVTERM_VERSION),
                             CVantrixApp::ProfilePath(), SystemToQString(DriverDirectory())));
    texts->addSpacing(8);
    texts->addWidget(details);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    layout->addLayout(buttons);
    // The box takes its size from its contents, so it also fits the texts that OnInitDialog sets
    // afterwards, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    OnInitDialog(versionBlock);
}

void CAboutDlg::OnInitDialog(const CVersionBlock* versionBlock)
{
    CModuleVersion version(versionBlock);
    if (!version.GetFileVersionInfo(nullptr))
        return; // the placeholders stay
    // The block's texts are in its translation's code page, Windows-1252.
    const auto value = [&](const char* key) { return Cp1252ToQString(version.GetValue(key)); };
    SetDlgItemText(kTitleId, value("FileDescription"));
    SetDlgItemText(kVersionId, QStringLiteral("Version: %1").arg(value("ProductVersion")));
    SetDlgItemText(kCopyrightId, DoubleFirstAmpersand(value("LegalCopyright")));
}

// "A & B & C" becomes "A && B & C", which StaticDisplayText then shows as "A & B  C": the first
// ampersand survives, the second is dropped as a mnemonic mark.
QString CAboutDlg::DoubleFirstAmpersand(const QString& text)
{
    const qsizetype first = text.indexOf(QLatin1Char('&'));
    if (first < 0)
        return text;
    return text.left(first) + QLatin1Char('&') + text.mid(first);
}

// Reads from left to right and consumes a pair at once, so "&&&" shows one ampersand: the pair
// gives it, and the single one left at the end is dropped.
QString CAboutDlg::StaticDisplayText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            shown += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            shown += QLatin1Char('&');
            ++i;
        }
    }
    return shown;
}

QLabel* CAboutDlg::Item(int id) const
{
    return findChild<QLabel*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CAboutDlg::SetDlgItemText(int id, const QString& text)
{
    if (QLabel* label = Item(id)) {
        // The label's own text has lost its mnemonic marks, so GetDlgItemText reads this property
        // instead.
        label->setProperty(kTextProperty, text);
        label->setText(StaticDisplayText(text));
    }
}

QString CAboutDlg::GetDlgItemText(int id) const
{
    QLabel* label = Item(id);
    return label ? label->property(kTextProperty).toString() : QString();
}
