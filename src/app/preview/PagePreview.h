#pragma once
// The page drawn to scale beside the fields: the paper as a white sheet, the
// margins as a dashed frame, the header and footer distances as thin lines,
// from the desired values as they are typed; once a document is open, its
// current page as a faint outline behind, so that a change shows before it is
// applied. Values that make no page turn the sheet to a warning colour.
//
// Placing it in the main window (877 x 652, fixed layout):
//   preview->setGeometry(PagePreview::PlaceInWindow);  // x 752, y 232, 110 x 284
// That is the free space of the right-hand column, with 8 pixels to spare
// above and below: under the state and file information (its label at y 136
// ends at y 224 with its eight lines of the Tahoma 11-pixel font), above the
// "Appliquer" button (y 524), from the column's labels (x 752) to the
// buttons' right edge (x 862). Nothing else moves; the widget takes no
// keyboard focus, so the tab order stays as it is. Its library is
// page_preview (target_link_libraries(tavirel_app_core PUBLIC page_preview)).
//
// Feeding it:
// - SetDesiredValues(texts) after the desired values are read at start-up and
//   whenever a twips field changes, also when it becomes empty (a centimetre
//   edit lands in its twips field, so the twips fields' changes are enough):
//   the fifteen twips texts as typed, in MarginKeywords order (DesiredTexts is
//   the same type). Each is read with TextToInteger; the empty text or one
//   that raises tavirel::Error (a number half typed) counts as not set, so
//   nothing is raised from here.
// - SetCurrentValues(texts) once a document is opened: the digits texts the
//   document writes ("11906", "-567"; empty where it has none): the digits
//   of each CurrentValue DocumentSession::Open hands over, or
//   DocumentReport::digits. After an open that failed on a value, the values
//   read before it; ClearCurrentValues() when no document stays opened.
// - SetNumberFormat(regional.number) at start-up and on a locale change: the
//   centimetre texts of the accessible description and tooltip use it.
// With a document open, the sheet shows the page the copy will have: applying
// only replaces numbers the document writes (see ValuesAfterApply), or, in
// complete mode (SetCompleteMode), the first section gets every desired value
// in the orientation asked (see CompletedPage). A document of several
// sections gets the caption "N sections" at the bottom.

#include <optional>

#include <QWidget>

#include "app/preview/PageGeometry.h"
#include "convert/Conversions.h"

namespace tavirel {

class PagePreview : public QWidget {
    Q_OBJECT

public:
    // Where the main window places it, in window coordinates.
    static constexpr QRect PlaceInWindow{752, 232, 110, 284};

    explicit PagePreview(QWidget* parent = nullptr);

    void SetDesiredValues(const PageTexts& typed);
    void SetCurrentValues(const PageTexts& digits);
    // The opened document's orientation flags and number of sections, told
    // after SetCurrentValues; several sections show as a caption.
    void SetCurrentLayout(bool landscape, std::size_t sectionCount);
    void ClearCurrentValues();
    // Nothing: the copy only replaces the numbers the document writes. An
    // orientation: complete mode, where the copy's first section gets every
    // desired value, turned to that orientation (see CompletedPage).
    void SetCompleteMode(std::optional<PageOrientation> orientation);
    void SetNumberFormat(const NumberFormat& numbers);

    // The page the white sheet shows, and the opened document's, if any.
    PageDescription ShownPage() const;
    std::optional<PageDescription> CurrentPage() const;

    QSize sizeHint() const override { return PlaceInWindow.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Refresh();
    // "3 sections" for an opened document of several sections, else empty.
    QString SectionCaption() const;

    PageValues desired_{};
    std::optional<PageValues> current_;
    bool currentLandscape_ = false;
    std::size_t sectionCount_ = 0;
    std::optional<PageOrientation> completeMode_;
    NumberFormat numbers_ = NumberFormat::Comma();
};

}  // namespace tavirel
