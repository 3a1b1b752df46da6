/*
 * Paints and sizes the widgets that stand for the program's controls. PictureWidget fills itself
 * with its box's back colour and hands the box's drawing operations to paint_ops, which maps each
 * operation's own scale onto the widget's pixels. Captions pass through wrapped_caption, and
 * CaptionButton, CaptionRadio and CaptionCheck paint a caption themselves only when it breaks or
 * is too wide for one line; otherwise the stock painting runs. fitted_font shrinks a font in
 * quarter-point steps until caption_fits accepts it.
 */
#include "qtfront/widgets.h"

#include <QRegularExpression>

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QValidator>
#include <algorithm>
#include <cmath>

#include "qtfront/convert.h"
#include "storage/line_file.h"

namespace dorv::front {

PictureWidget::PictureWidget(ui::PictureBox& box, QWidget* parent) : QWidget(parent), box_(&box) {
  // Every paintEvent fills the whole rect, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // After forget() the widget shows only the window colour.
  if (!box_) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  painter.fillRect(rect(), qcolor(box_->back_color(), palette()));
  paint_ops(painter, box_->ops(), width(), height());
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
  // A click counts only when the press started on this widget.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Press and release must both be the left button, and the release must fall inside; dragging out
  // before releasing cancels the click.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click && on_click) on_click();
}

void PictureWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // Clearing pressed_ keeps the release that follows a double click from firing on_click a second
  // time.
  pressed_ = false;
  event->accept();
  if (event->button() == Qt::LeftButton && on_dbl_click) on_dbl_click();
}

void ReportList::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // The horizontal position is kept across the base scrollTo, so only vertical scrolling happens.
  const int left = horizontalScrollBar()->value();
  QTreeWidget::scrollTo(index, hint);
  horizontalScrollBar()->setValue(left);
}

void ReportList::set_last_column_width(int px) {
  last_column_width_ = px;
  fit_last_column();
}

void ReportList::updateGeometries() {
  QTreeWidget::updateGeometries();
  fit_last_column();
}

void ReportList::fit_last_column() {
  // fitting_ stops this running again from inside itself, as setColumnWidth may lead back to
  // updateGeometries; a negative width means none was given.
  if (fitting_ || last_column_width_ < 0 || columnCount() < 1) return;
  fitting_ = true;
  const int last = columnCount() - 1;
  int before = 0;
  for (int i = 0; i < last; ++i) before += columnWidth(i);
  const int text = std::max(sizeHintForColumn(last), header()->sectionSizeHint(last));
  // Given 400, columns before 300, viewport 500, text 150: max(150, 200) = 200 and min(400, 200) =
  // 200; with text 600 the result is min(400, 600) = 400.
  const int width = std::min(last_column_width_, std::max(text, viewport()->width() - before));
  // Setting the width only when it changes avoids needless relayouts.
  if (columnWidth(last) != width) setColumnWidth(last, width);
  fitting_ = false;
}

void paint_ops(QPainter& painter, const std::vector<ui::DrawOp>& ops, double width_px, double height_px) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const ui::DrawOp& op : ops) {
    // A degenerate coordinate system maps nothing anywhere.
    if (op.scale_width == 0 || op.scale_height == 0) continue;
    // Each operation carries its own scale; with scale_left 0, scale_width 1000 and 200 pixels, u
    // = 250 maps to 50 pixels, and a negative scale width flips the axis.
    const auto x = [&](double u) { return (u - op.scale_left) / op.scale_width * width_px; };
    const auto y = [&](double v) { return (v - op.scale_top) / op.scale_height * height_px; };
    QPen pen(qcolor(op.color));
    // A draw width of zero still gives a one-pixel pen.
    pen.setWidthF(std::max(1, op.draw_width));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    switch (op.kind) {
      case ui::DrawOp::Kind::Line:
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(x(op.x1), y(op.y1)), QPointF(x(op.x2), y(op.y2)));
        break;
      case ui::DrawOp::Kind::Circle: {
        // The radius is measured in horizontal units; the circle stays round.
        const double r = std::fabs(op.radius / op.scale_width * width_px);
        painter.setBrush(op.filled ? QBrush(qcolor(op.fill_color)) : QBrush(Qt::NoBrush));
        painter.drawEllipse(QPointF(x(op.x1), y(op.y1)), r, r);
        break;
      }
      case ui::DrawOp::Kind::Text: {
        // The position is the top-left corner of the text.
        const QFont font = program_font(op.font);
        painter.setFont(font);
        // Metrics are taken on the painter's device, so adding the ascent turns the cell's top
        // into the baseline drawText needs.
        const QFontMetricsF fm(font, painter.device());
        painter.drawText(QPointF(x(op.x1), y(op.y1) + fm.ascent()), qs(op.text));
        break;
      }
    }
  }
}

// Two candidates are built: folded, where each line is simplified so any blank run becomes one
// blank, and broken, where each line is also split at runs of three or more blanks. With a line
// spacing of 15, "A    B" stays "A\nB" at a height of 30 but becomes "A B" at 20.
QString wrapped_caption(const QString& caption, const QFontMetrics& metrics, int height) {
  static const QRegularExpression kBreak(QStringLiteral(" {3,}"));
  QStringList broken;
  QStringList folded;
  for (const QString& line : caption.split(QChar('\n'))) {
    folded += line.simplified();
    for (const QString& part : line.split(kBreak, Qt::SkipEmptyParts))
      if (!part.trimmed().isEmpty()) broken += part.simplified();
  }
  if (broken.size() > folded.size() && broken.size() * metrics.lineSpacing() <= height) return broken.join(QChar('\n'));
  return folded.join(QChar('\n'));
}

namespace {

// A caption with a line break never counts as fitting one line.
bool fits(const QWidget& w, const QString& text, int room) {
  return !text.contains(QChar('\n')) && w.fontMetrics().horizontalAdvance(text) <= room;
}

// An option or check box whose caption does not fit: the indicator as the
// style draws it, the caption wrapped beside it.
template <class Button>
bool paint_wrapped(Button& button, QStyleOptionButton& option, QStyle::ControlElement element,
                   QStyle::SubElement contents) {
  const QRect text_rect = button.style()->subElementRect(contents, &option, &button);
  const QString caption = wrapped_caption(button.text(), button.fontMetrics(), button.height());
  // The stock painting is kept when the caption does not break and the unchanged text fits the
  // style's contents rect.
  if (!caption.contains(QChar('\n')) && fits(button, button.text(), text_rect.width())) return false;
  QStylePainter painter(&button);
  // With the text cleared, the style draws only the indicator and focus, and the caption is drawn
  // by hand.
  option.text.clear();
  painter.drawControl(element, option);
  painter.setPen(button.palette().color(button.isEnabled() ? QPalette::Active : QPalette::Disabled,
                                        QPalette::WindowText));
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic |
                    (fits(button, caption, text_rect.width()) ? 0 : Qt::TextWordWrap);
  // The rect keeps its horizontal extent but spans rows 0 to height - 1, so the caption centres on
  // the whole control.
  painter.drawText(text_rect.adjusted(0, -text_rect.top(), 0, button.height() - text_rect.bottom() - 1), flags,
                   caption);
  return true;
}

}  // namespace

namespace {

class OneLineValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    // Any text without a line break is accepted unchanged; otherwise the text is converted and
    // still accepted.
    if (!input.contains(QChar('\r')) && !input.contains(QChar('\n'))) return Acceptable;
    // The cursor stays after what stood before it.
    pos = static_cast<int>(qs(one_line_text(ws(input.left(pos)))).size());
    input = qs(one_line_text(ws(input)));
    return Acceptable;
  }
};

}  // namespace

// The validator is parented to the editor, which owns it.
void keep_on_one_line(QLineEdit& edit) { edit.setValidator(new OneLineValidator(&edit)); }

void FieldEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  // Framed editors are left to the style; the frameless border is inset by one pixel so its right
  // and bottom edges stay inside.
  if (hasFrame()) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace {

// Rows of text a one-line editor needs: the line, its margin above and below
// (one pixel each), and the frame when it has one.
int editor_height(const QWidget& widget, const QFont& font, bool framed) {
  const int frame = framed ? widget.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
  // A font 13 pixels high and a frame of 2 need 13 + 2 + 4 = 19 pixels.
  return QFontMetrics(font).height() + 2 + 2 * frame;
}

bool fits_in(const QFontMetrics& metrics, const QRect& room, int flags, const QString& text) {
  // The room given to boundingRect is nearly unbounded in height, so the real height is measured
  // and then compared.
  const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
  return needed.width() <= room.width() && needed.height() <= room.height();
}

}  // namespace

bool caption_fits(const ui::Control& control, const QWidget& widget, const QFont& font, const QString& caption) {
  const QFontMetrics metrics(font);
  switch (control.kind()) {
    case ui::ControlKind::Label:
      return fits_in(metrics, widget.rect(), Qt::TextWordWrap, caption);
    case ui::ControlKind::CommandButton:
      // As CaptionButton paints it.
      return fits_in(metrics, widget.rect().adjusted(3, 2, -3, -2), Qt::TextWordWrap,
                     wrapped_caption(caption, metrics, widget.height() - 4));
    case ui::ControlKind::TextBox: {
      const auto* edit = qobject_cast<const QLineEdit*>(&widget);
      // A text box that is no QLineEdit always fits.
      return !edit || editor_height(widget, font, edit->hasFrame()) <= widget.height();
    }
    default: return true;
  }
}

QFont fitted_font(const ui::Control& control, QWidget& widget, const QFont& font) {
  QString caption = display_text(control.caption());
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
    // The frame is kept only when a framed editor fits the height; this is settled before any
    // shrinking.
    edit->setFrame(editor_height(widget, font, true) <= widget.height());
    caption = edit->text();
  }
  if (caption_fits(control, widget, font, caption)) return font;
  QFont smaller = font;
  // From 8 points the sizes tried are 7.75, 7.5 and so on down to 6.0; if none fits, the last size
  // tried is returned, and a font already below 6.25 points comes back unchanged.
  for (double size = font.pointSizeF() - 0.25; size >= kSmallestFittedPoints; size -= 0.25) {
    smaller.setPointSizeF(size);
    if (caption_fits(control, widget, smaller, caption)) return smaller;
  }
  return smaller;
}

void CaptionButton::paintEvent(QPaintEvent* event) {
  const QString caption = wrapped_caption(text(), fontMetrics(), height() - 4);
  // The 8 pixels spare leave room for the button's bevel around a one-line caption.
  if (!caption.contains(QChar('\n')) && fits(*this, text(), width() - 8)) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  // The style draws the bevel without text; the caption is then centred and wrapped inside the
  // 3-by-2 inset.
  painter.drawControl(QStyle::CE_PushButton, option);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(rect().adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                   caption);
}

void CaptionRadio::paintEvent(QPaintEvent* event) {
  QStyleOptionButton option;
  initStyleOption(&option);
  if (!paint_wrapped(*this, option, QStyle::CE_RadioButton, QStyle::SE_RadioButtonContents))
    QRadioButton::paintEvent(event);
}

void CaptionCheck::paintEvent(QPaintEvent* event) {
  QStyleOptionButton option;
  initStyleOption(&option);
  if (!paint_wrapped(*this, option, QStyle::CE_CheckBox, QStyle::SE_CheckBoxContents)) QCheckBox::paintEvent(event);
}

}  // namespace dorv::front
