#pragma once
// The page drawn to scale beside the fields: the paper as a white sheet, the
// margins as a dashed frame, the header and footer distances as thin lines,
// the gutter as a shaded band on the side it widens; with mirror margins,
// an odd and an even page one above the other, each with its inside margin
// on its own side. Once a document is open, the section's page as it is now
// shows as a faint outline behind, so that a change shows before it is
// applied. A page that cannot exist turns the sheet to a warning colour.
//
// The window computes the pages (DocumentSession::PageOfCopy, the page
// model's LayOut): the preview draws what it is given, and takes no keyboard
// focus. In the window it stands in the free space of the right-hand column,
// under the state and file information, above the "Appliquer" button, and
// takes the window's extra space when it grows.

#include <cstddef>
#include <optional>

#include <QWidget>

#include "convert/Conversions.h"
#include "page/Page.h"

namespace tavirel {

class PagePreview : public QWidget {
    Q_OBJECT

public:
    // Where the main window places it, in the window's frame.
    static constexpr QRect PlaceInWindow{752, 232, 110, 284};

    explicit PagePreview(QWidget* parent = nullptr);

    // The page the copy will have (values in force and flags), and whether it
    // can exist.
    void SetShownPage(const SectionPage& page, bool possible);
    // The opened document's page as it is now, or nothing.
    void SetCurrentPage(std::optional<SectionPage> page);
    // The opened document's number of sections and the one shown (from 1);
    // several show as a caption.
    void SetSections(std::size_t count, std::size_t shown);
    void SetNumberFormat(const NumberFormat& numbers);

    // The page the white sheet shows (its odd pages: the gutter widens their
    // margin), whether it can exist and whether its even pages mirror it;
    // and the opened document's, if any.
    LaidOutPage ShownPage() const { return LayOut(shown_); }
    bool ShowsPossiblePage() const { return possible_; }
    bool ShowsMirrorPages() const { return MirrorsInLibreOffice(shown_); }
    std::optional<LaidOutPage> CurrentPage() const;

    QSize sizeHint() const override { return PlaceInWindow.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Refresh();
    // "Section 2 / 3" for an opened document of several sections, else empty.
    QString SectionCaption() const;

    SectionPage shown_;
    bool possible_ = true;
    std::optional<SectionPage> current_;
    std::size_t sectionCount_ = 0;
    std::size_t sectionShown_ = 1;
    NumberFormat numbers_ = NumberFormat::Comma();
};

}  // namespace tavirel
