#pragma once
// A label that sizes itself to its text whenever the text changes, as the
// window's labels do. Line breaks (CR LF, CR or LF) start new lines. The text
// is plain: no markup, no mnemonic. A bold face whose outlines are not bold
// (Wine's Tahoma Bold) is drawn twice, one pixel apart, as Windows draws a
// synthesised bold.

#include <string_view>

#include <QLabel>
#include <QStringList>

namespace tavirel {

class AutoLabel : public QLabel {
    Q_OBJECT

public:
    explicit AutoLabel(QWidget* parent = nullptr);

    void SetText(std::u16string_view text);
    void SetText(const QString& text);

    // Sizes the label to the text it holds: for a text set through QLabel
    // itself (by a form).
    void FitToText();

    // Keeps the text on one line no wider than width, eliding its middle
    // when it is longer; 0 lets the label grow with its text.
    void SetMaximumLineWidth(int width);

    // The lines as they are drawn.
    QStringList Lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int maximumLineWidth_ = 0;
    bool overstrike_ = false;
    QStringList lines_;
};

}  // namespace tavirel
