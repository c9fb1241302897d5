// The message bar: icon, wrapped selectable text and a Dismiss button.
#include "session/CMessageBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

// Keeps a list of paragraphs, each with its kind, and shows them as one coloured frame with an
// icon, the joined text and a Dismiss button. The methods that change the list finish in Update,
// which redraws everything from the list and m_kind, then emits changed. The bar starts hidden,
// and Dismiss runs Clear.
CMessageBar::CMessageBar(QWidget* parent)
    : QFrame(parent)
    , m_pIcon(new QLabel(this))
    , m_pText(new QLabel(this))
    , m_pDismiss(new QToolButton(this))
{
    setObjectName(QStringLiteral("MessageBar"));
    setFrameShape(QFrame::StyledPanel);
    m_pIcon->setObjectName(QStringLiteral("MessageIcon"));
    m_pText->setObjectName(QStringLiteral("MessageText"));
    m_pText->setWordWrap(true);
    // Without this QLabel guesses the format, and a message containing something like a tag could
    // be drawn as rich text.
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pDismiss->setObjectName(QStringLiteral("MessageDismiss"));
    m_pDismiss->setText(QStringLiteral("Dismiss"));
    m_pDismiss->setToolTip(QStringLiteral("Dismiss this message"));
    m_pDismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_pDismiss->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_pDismiss->setAutoRaise(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 4, 4);
    layout->addWidget(m_pIcon, 0, Qt::AlignTop);
    layout->addWidget(m_pText, 1);
    layout->addWidget(m_pDismiss, 0, Qt::AlignTop);
    connect(m_pDismiss, &QToolButton::clicked, this, [this] { Clear(); });
    setVisible(false);
}

void CMessageBar::ShowMessage(Kind kind, const QString& text)
{
    m_paragraphs.clear();
    // Empty texts are kept out of the list here and in AddMessage, so Text() is empty exactly when
    // there are no paragraphs.
    if (!text.isEmpty())
        m_paragraphs.append({ kind, text });
    m_kind = kind;
    Update();
}

void CMessageBar::AddMessage(Kind kind, const QString& text)
{
    if (text.isEmpty())
        return;
    // Clear leaves m_kind as it was, so the old kind counts only while paragraphs remain: after a
    // cleared Error, adding Information gives Information, not Error.
    m_kind = m_paragraphs.isEmpty() ? kind : std::max(m_kind, kind);
    m_paragraphs.append({ kind, text });
    Update();
}

void CMessageBar::RemoveMessage(const QString& text)
{
    const auto removed = m_paragraphs.removeIf([&](const Paragraph& p) { return p.text == text; });
    if (removed == 0)
        return;
    // The paragraph taken out may have been the gravest, so the kind is worked out again from the
    // rest: Warning and Error without the Error gives Warning, and an empty list gives
    // Information.
    m_kind = Kind::Information;
    for (const Paragraph& p : m_paragraphs)
        m_kind = std::max(m_kind, p.kind);
    Update();
}

bool CMessageBar::Shows(const QString& text) const
{
    return std::any_of(
        m_paragraphs.begin(), m_paragraphs.end(), [&](const Paragraph& p) { return p.text == text; });
}

QString CMessageBar::Text() const
{
    QStringList texts;
    for (const Paragraph& p : m_paragraphs)
        texts << p.text;
    return texts.join(QLatin1Char('\n'));
}

void CMessageBar::Clear()
{
    // isHidden() tells whether the bar itself was hidden; isVisible() would also be false while
    // its window is not shown.
    if (m_paragraphs.isEmpty() && isHidden())
        return;
    m_paragraphs.clear();
    Update();
}

void CMessageBar::Update()
{
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    const char* background = "#e3f2fd";
    const char* text = "#0d2a4a";
    if (m_kind == Kind::Warning) {
        icon = QStyle::SP_MessageBoxWarning;
        background = "#fff8e1";
        text = "#3e2c00";
    } else if (m_kind == Kind::Error) {
        icon = QStyle::SP_MessageBoxCritical;
        background = "#ffebee";
        text = "#4a0d0d";
    }
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_pIcon->setPixmap(style()->standardIcon(icon).pixmap(size, size));
    setStyleSheet(QStringLiteral("CMessageBar { background: %1; } QLabel { color: %2; }")
                      .arg(QLatin1String(background), QLatin1String(text)));
    const QString shown = Text();
    m_pText->setText(shown);
    // Indexed by the value of Kind, so the order must match the enum, whose rising gravity
    // std::max relies on too.
    static const char* const kKindNames[] = { "Information", "Warning", "Error" };
    setAccessibleName(QLatin1String(kKindNames[static_cast<int>(m_kind)]) + QStringLiteral(": ") + shown);
    setVisible(!shown.isEmpty());
    // Comes last, so that a slot finds the new text and visibility in place.
    emit changed();
}
