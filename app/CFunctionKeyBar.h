// The function-key bar: eight push buttons F1 to F8 (ids 3048 to 3055) across the bottom of the frame,
// each an eighth of the bar wide. Each button shows its key and the caption a window gave it ("F2 Tare"),
// and as its tooltip the command the key sends; Ctrl+F1 to Ctrl+F8 press the buttons (F1 alone is Help).
#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QPushButton;

class CFunctionKeyBar : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned kBarId = 205;
    static constexpr unsigned kFirstId = 3048;
    static constexpr int kKeyCount = 8;

    explicit CFunctionKeyBar(QWidget* parent = nullptr);

    // Button id (3048 to 3055), or null for any other id.
    QPushButton* Button(unsigned id) const;
    // The caption of button id, without its key ("Tare"); false (and empty) for any other id.
    bool SetCaption(unsigned id, const QString& caption);
    QString Caption(unsigned id) const;
    // What the key sends, in words, for its tooltip; empty: the key's own tooltip.
    void SetCommandTip(unsigned id, const QString& command);
    // Ctrl+F1 to Ctrl+F8 press the buttons while `window` is the active window, whether the bar is shown
    // or not.
    void AddShortcuts(QWidget* window);
    // Takes Ctrl+F1 to Ctrl+F8 off the actions of `widget` (a child window's system menu has Ctrl+F4
    // for Close), so that they press the keys there too.
    static void LeaveKeysFree(QWidget* widget);
    // Places the buttons: w = width / 8 (rounded toward zero), 2 pixels free above and below; what the
    // division leaves over stays empty on the right.
    void LayoutButtons();

    QSize sizeHint() const override;

    // "F1" to "F8".
    static QString KeyName(int key);

signals:
    // A button was clicked; id is its command id.
    void KeyClicked(unsigned id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowKey(int key);
    void Press(unsigned id);

    std::array<QPushButton*, kKeyCount> m_buttons {};
    std::array<QString, kKeyCount> m_captions;
    std::array<QString, kKeyCount> m_commandTips;
};
