// The function-key bar: eight push buttons F1 to F8 (ids 3048 to 3055) across the bottom of the frame,
// each an eighth of the bar wide.
#pragma once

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
    // Places the buttons: w = width / 8 (rounded toward zero), 2 pixels free above and below; what the
    // division leaves over stays empty on the right.
    void LayoutButtons();

    QSize sizeHint() const override;

signals:
    // A button was clicked; id is its command id.
    void KeyClicked(unsigned id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<QPushButton*, kKeyCount> m_buttons {};
};
