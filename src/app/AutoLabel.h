#pragma once
// A label that sizes itself to its text whenever the text changes, as the
// window's labels do; with word wrap on it keeps its design width and breaks
// its text at blanks only, widening as far as its longest word needs. Line
// breaks (CR LF, CR or LF) start new lines. The text is plain: no markup, no
// mnemonic.

#include <string_view>

#include <QLabel>
#include <QStringList>

namespace tavirel {

class AutoLabel : public QLabel {
    Q_OBJECT

public:
    explicit AutoLabel(QWidget* parent);

    void SetText(std::u16string_view text);
    void SetText(const QString& text);

    // Word wrap at blanks within the given design width.
    void SetWordWrapWidth(int width);

    // Draws the text twice, one pixel apart: a bold for a bold face whose
    // outlines are not bold (see BoldLooksRegular).
    void SetOverstrike(bool overstrike);

    // The lines as they are drawn.
    QStringList Lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Relayout();

    int wrapWidth_ = 0;  // 0: no word wrap
    bool overstrike_ = false;
    QStringList lines_;
};

}  // namespace tavirel
