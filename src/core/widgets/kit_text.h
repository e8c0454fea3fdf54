#pragma once

#include "core/theme/app_palette.h"
#include "core/theme/app_text_styles.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QTextLayout;

namespace qm {

// One style role of the theme's text styles, read when the text is laid out
// (so text scale changes apply).
using TextRole = std::function<TextStyle(const TextTheme&)>;
// One colour role of the palette, read at each paint (so theme changes animate).
using ColorRole = std::function<QColor(const AppPalette&)>;

namespace TextRoles {
TextRole displaySmall();
TextRole headlineMedium();
TextRole headlineSmall();
TextRole titleLarge();
TextRole titleMedium();
TextRole titleSmall();
TextRole bodyLarge();
TextRole bodyMedium();
TextRole bodySmall();
TextRole labelLarge();
TextRole labelMedium();
TextRole labelSmall();
TextRole sectionLabel();
TextRole stat();
// A fixed style, whatever the theme.
TextRole fixed(TextStyle style);
// The role in bold (weight 700).
TextRole bold(TextRole role);
} // namespace TextRoles

namespace ColorRoles {
ColorRole ink();
ColorRole inkMuted();
ColorRole background();
ColorRole surface();
ColorRole surfaceAlt();
ColorRole border();
ColorRole fixed(QColor color);
// An accent colour (deck, decision, state) used for text on the page or a
// card, or on a fill of the accent at `tint` opacity: readable at 4.5:1 in
// either theme (AppColors::accentText).
ColorRole accentText(QColor accent, qreal tint = 0);
} // namespace ColorRoles

// The first `count` user-perceived characters (grapheme clusters) of the
// text, so that an initial never splits an emoji or a base from its marks.
QString leadingGraphemes(const QString& text, int count);

// The kit's text: always plain text, wrapped at word boundaries, laid out
// with the style's line height (the extra leading split above and below each
// line), optionally cut after maxLines with an ellipsis. Its height follows
// its width. The accessible name is the whole text.
class KitText : public QWidget {
    Q_OBJECT
public:
    explicit KitText(const QString& text = {}, TextRole style = TextRoles::bodyMedium(),
                     ColorRole color = ColorRoles::ink(), QWidget* parent = nullptr);
    ~KitText() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setStyle(TextRole style);
    void setColor(ColorRole color);
    // Changes applied on top of the style role (weight, spacing, height).
    void setStyleAdjust(std::function<TextStyle(TextStyle)> adjust);
    // 0: no limit.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    void setAlignment(Qt::Alignment alignment);
    // Single line, never wrapped (cut with an ellipsis when too wide).
    void setSingleLine(bool single);
    // Extra opacity of the text colour, 0 to 1.
    void setOpacity(qreal opacity);
    // The first occurrence of a word drawn in another colour and weight.
    void setHighlight(const QString& word, ColorRole color, int weight);

    // The style in force (role and adjustments, at the current text scale).
    TextStyle style() const;
    QColor color() const;
    // The highlighted word, its colour (none when no word of the text is
    // highlighted) and its weight.
    QString highlight() const { return m_highlight; }
    std::optional<QColor> highlightColor() const;
    int highlightWeight() const { return m_highlightWeight; }
    // Lines laid out at the width, before cutting.
    int lineCountFor(qreal width) const;
    // Whether the text is cut at the current width.
    bool isElided() const;
    // The text as drawn, line by line, ellipsis included (tests).
    QStringList visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !m_singleLine; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QString text;
        int start = 0;
        int length = 0;
        qreal width = 0;
        bool elided = false;
    };
    // What the text's lines depend on besides its text and limits: its style
    // and the text scale in force (which sizes the style's font).
    struct Measure {
        TextStyle style;
        qreal scale;
        bool operator==(const Measure&) const = default;
    };
    Measure measure() const;
    std::vector<Line> layoutLines(qreal width, bool cut) const;
    std::vector<Line> wrappedLines(qreal width, const Measure& current, bool cut) const;
    // A line the text's line feeds make, shaped on its own: its advance (what
    // the text measures), and the width it takes as the layout's one line,
    // which is what the layout needs to keep it whole (its last glyph's
    // overhang counts; spaces at its end do not). The layout is kept, shaped:
    // wrapping the paragraph at a width lays it out again without shaping.
    // Texts shown again in the same font share it.
    struct Paragraph {
        qreal advance;
        qreal natural;
        std::shared_ptr<QTextLayout> layout;
    };
    const std::vector<Paragraph>& paragraphs(const Measure& current) const;
    // The paragraphs wrapped at the width, each from its kept layout.
    std::vector<Line> wrappedParagraphs(qreal width, const std::vector<Paragraph>& shaped) const;
    // The whole text laid out at the width: for a text with breaks or tabs of its own.
    std::vector<Line> brokenLines(qreal width, const QFont& font) const;
    qreal naturalWidth() const;
    qreal lineHeight() const;
    void changed();

    // Laying text out shapes it, and layouts ask a text's height for the same
    // widths many times over, by turns at its natural width (its size hint)
    // and at the width they give it: the last few answers are kept, each for
    // its width and measure, and its paragraphs as shaped for its measure
    // (where they all fit, the lines are those paragraphs; where they do not,
    // those paragraphs wrapped, not the text shaped again at each width). A
    // style change (a widget moved under the window's style sheet, a new
    // theme) keeps them: what they depend on is in the measure.
    struct HeightAt {
        int width;
        Measure measure;
        int height;
    };
    static constexpr std::size_t kKeptHeights = 4;
    mutable std::array<std::optional<HeightAt>, kKeptHeights> m_heights;
    mutable std::size_t m_nextHeight = 0;
    struct Paragraphs {
        Measure measure;
        std::vector<Paragraph> paragraphs;
    };
    mutable std::optional<Paragraphs> m_paragraphs;
    // The lines as cut at the last width asked with its style: the layout
    // settles the width before the first paint, which draws those lines.
    struct CutLines {
        qreal width;
        Measure measure;
        std::vector<Line> lines;
    };
    mutable std::optional<CutLines> m_cutLines;

    QString m_text;
    TextRole m_style;
    ColorRole m_color;
    std::function<TextStyle(TextStyle)> m_adjust;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_singleLine = false;
    qreal m_opacity = 1;
    QString m_highlight;
    ColorRole m_highlightColor;
    int m_highlightWeight = 700;
};

} // namespace qm
