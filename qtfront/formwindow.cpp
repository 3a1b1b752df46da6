/*
 * Shows a ui::Form as a Qt window and keeps it in step with the form. The window registers as the
 * form's observer, makes one widget per control on demand (view, make) and copies each control's
 * state onto its widget in sync. User input goes the other way through act, which runs the
 * control's handler via the host and then syncs that control again. The counter syncing_ marks
 * writes made by sync so that signals and focus events they cause are not reported back. The
 * counter refreshing_ holds off per-control tab-stop and tab-order work until a whole refresh is
 * done. Close, Enter, Escape and arrow keys in option groups are routed to the form's own
 * handling.
 */
#include "qtfront/formwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "qtfront/convert.h"
#include "qtfront/widgets.h"
#include "qtfront/qthost.h"

namespace dorv::front {

namespace {

// A form's size is its outer size; the window system adds its own frame
// around the client area, about this much.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 30;

// The control's name, with its index in parentheses when it has one: name "Text1" with index 2
// gives "Text1(2)", and index -1 gives "Text1".
QString object_name(const ui::Control& c) {
  QString name = qs(c.name());
  if (c.index() >= 0) name += QStringLiteral("(%1)").arg(c.index());
  return name;
}

// Left, and any value not listed, gives AlignLeft.
Qt::Alignment horizontal(ui::Align a) {
  switch (a) {
    case ui::Align::Right: return Qt::AlignRight;
    case ui::Align::Center: return Qt::AlignHCenter;
    case ui::Align::Left: break;
  }
  return Qt::AlignLeft;
}

// Each edge rounded on its own, so that controls that meet in twips meet in
// pixels and never overlap by a rounding.
QRect pixels(const ui::Rect& r) {
  // The width and height are differences of rounded edges, so a control whose left equals
  // another's left plus width starts on exactly the pixel where the other ends.
  const int left = px_x(r.left), top = px_y(r.top);
  return QRect(left, top, px_x(r.left + r.width) - left, px_y(r.top + r.height) - top);
}

// Column col shows sub item col + 1, the same mapping make_row uses; if the two differed,
// sync_list would find every row changed and rebuild the list each time.
bool same_item(const QTreeWidgetItem* row, const ui::ListItem& item, int columns) {
  for (int col = 0; col < columns; ++col)
    if (row->text(col) != qs(item.sub_item(static_cast<std::size_t>(col) + 1))) return false;
  return true;
}

// The row has no owner until sync_list hands it to the tree with addTopLevelItems.
QTreeWidgetItem* make_row(const ui::ListItem& item, int columns) {
  auto* row = new QTreeWidgetItem;
  for (int col = 0; col < columns; ++col) row->setText(col, qs(item.sub_item(static_cast<std::size_t>(col) + 1)));
  return row;
}

}  // namespace

// Only registers with the form; no widget is made until refresh or a control's change asks for
// one.
FormWindow::FormWindow(QtHost& host, ui::Form& form) : QWidget(nullptr), host_(host), form_(&form) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  // A form keeps the size it was laid out for: no maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setObjectName(qs(form.name()));
  // The ordinary pointer of its own, whatever the desktop behind shows; a
  // form that waits for a solver keeps it (its console shows the run). Only
  // a shown wait puts the busy one over every window (QtHost::show_pointer).
  setCursor(Qt::ArrowCursor);
  form.set_observer(this);
}

// The form is told to stop calling in before anything is torn down. syncing_ is raised and never
// lowered, so every handler that checks it returns early. Deleting the direct children also
// deletes the widgets nested in them, through Qt's parent ownership.
FormWindow::~FormWindow() {
  if (form_) form_->set_observer(nullptr);
  form_ = nullptr;
  // The widgets go first, while this window's members still exist: a signal
  // they send on their way out finds no form and does nothing.
  ++syncing_;
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
}

// Lets go of the form while the widgets stay; after this, refresh, act and the observer calls
// return at once. Picture widgets hold their PictureBox, so each is told to forget it.
void FormWindow::detach() {
  if (!form_) return;
  form_->set_observer(nullptr);
  form_ = nullptr;
  for (auto& [control, v] : views_)
    if (auto* p = dynamic_cast<PictureWidget*>(v.widget)) p->forget();
}

// Nullptr for a control that has no widget yet.
QWidget* FormWindow::widget_of(const ui::Control& control) const {
  auto it = views_.find(&control);
  return it == views_.end() ? nullptr : it->second.widget;
}

// The first pass makes every widget before any is synced, so a sync never meets a missing widget.
// While refreshing_ is raised, tab stops and tab order are skipped per control and done once
// afterwards.
void FormWindow::refresh() {
  if (!form_) return;
  ++refreshing_;
  for (const auto& c : form_->controls()) view(*c);  // makes what is missing
  for (const auto& c : form_->controls()) sync(*c, views_[c.get()]);
  --refreshing_;
  sync_tab_stops();
  restack();
  // Each button is told whether it is the form's default button; the cast holds because make gives
  // every command button a CaptionButton.
  for (const auto& c : form_->controls())
    if (c->kind() == ui::ControlKind::CommandButton)
      static_cast<QPushButton*>(views_[c.get()].widget)->setDefault(c.get() == form_->default_button());
  // Called directly, so the title, enabled state, tab order and placement are brought up to date
  // as well.
  form_changed(*form_);
}

FormWindow::View& FormWindow::view(ui::Control& control) {
  View& v = views_[&control];
  // make may call view for the control's container first, so a nested control's parent widget
  // always exists before it.
  if (!v.widget) make(control, v);
  return v;
}

void FormWindow::make(ui::Control& c, View& v) {
  // A control that is its own container, or has none, lies on the window itself.
  QWidget* parent = this;
  if (c.container() && c.container() != &c) parent = view(*c.container()).widget;
  QWidget* w = nullptr;
  switch (c.kind()) {
    case ui::ControlKind::CommandButton: {
      auto* b = new CaptionButton(parent);
      // Not an automatic default, so a button that takes the focus does not become the Enter
      // target; keyPressEvent decides that itself.
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, this, [this, &c] { act(c, [&c] { c.click(); }); });
      w = b;
      break;
    }
    case ui::ControlKind::TextBox: {
      auto& tb = static_cast<ui::TextBox&>(c);
      v.multi_line = tb.multi_line();
      if (v.multi_line) {
        auto* e = new QPlainTextEdit(parent);
        e->setTabChangesFocus(true);
        // textChanged also fires when sync sets the text, which the syncing_ check filters out;
        // the text goes to the control converted by program_text.
        QObject::connect(e, &QPlainTextEdit::textChanged, this, [this, &tb, e] {
          if (syncing_) return;
          const std::wstring text = program_text(e->toPlainText());
          act(tb, [&tb, text] { tb.type(text); });
        });
        w = e;
      } else {
        auto* e = new FieldEdit(parent);
        // A one-line field reports through textEdited, which Qt sends only for the user's own
        // edits.
        report_typing(e, tb, [&tb](const std::wstring& t) { tb.type(t); });
        w = e;
      }
      break;
    }
    case ui::ControlKind::Label: {
      auto* l = new QLabel(parent);
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(true);
      w = l;
      break;
    }
    case ui::ControlKind::ComboBox: {
      auto& cb = static_cast<ui::ComboBox&>(c);
      auto* box = new QComboBox(parent);
      // NoInsert keeps Enter from adding the typed text as an item, so the list stays the one the
      // control holds.
      box->setEditable(!cb.list_only());
      box->setInsertPolicy(QComboBox::NoInsert);
      QObject::connect(box, &QComboBox::activated, this, [this, &cb](int i) {
        if (syncing_) return;
        act(cb, [&cb, i] { cb.choose(i); });
      });
      if (box->lineEdit()) {
        box->setCompleter(nullptr);
        keep_on_one_line(*box->lineEdit());
        // The inner editor gets its own by_widget_ entry and filter, so focus moving in and out of
        // it is reported for the combo control.
        box->lineEdit()->installEventFilter(this);
        by_widget_[box->lineEdit()] = &c;
        report_typing(box->lineEdit(), cb, [&cb](const std::wstring& t) { cb.type(t); });
      }
      w = box;
      break;
    }
    case ui::ControlKind::OptionButton: {
      auto* r = new CaptionRadio(parent);
      // The controls keep one choice per container themselves.
      r->setAutoExclusive(false);
      QObject::connect(r, &QRadioButton::clicked, this, [this, &c] { act(c, [&c] { c.click(); }); });
      w = r;
      break;
    }
    case ui::ControlKind::CheckBox: {
      auto* b = new CaptionCheck(parent);
      QObject::connect(b, &QCheckBox::clicked, this, [this, &c] { act(c, [&c] { c.click(); }); });
      w = b;
      break;
    }
    case ui::ControlKind::Frame: w = new QGroupBox(parent); break;
    case ui::ControlKind::ListView: {
      auto& lv = static_cast<ui::ListView&>(c);
      auto* t = new ReportList(parent);
      t->setRootIsDecorated(false);
      t->setUniformRowHeights(true);
      t->setItemsExpandable(false);
      t->setAllColumnsShowFocus(true);
      t->setSelectionMode(QAbstractItemView::SingleSelection);
      t->setSelectionBehavior(QAbstractItemView::SelectRows);
      t->header()->setStretchLastSection(false);
      t->header()->setSectionsMovable(false);
      // An empty selection reports -1. The control is only told when the index differs from the
      // one it already has.
      QObject::connect(t, &QTreeWidget::itemSelectionChanged, this, [this, &lv, t] {
        if (syncing_ || !form_) return;
        const auto rows = t->selectedItems();
        const int i = rows.isEmpty() ? -1 : t->indexOfTopLevelItem(rows.first());
        if (i != lv.selected()) act(lv, [&lv, i] { lv.select(i); });
      });
      // Every click is reported, also one on the row that is already selected, which causes no
      // selection change.
      QObject::connect(t, &QTreeWidget::itemClicked, this, [this, &lv, t](QTreeWidgetItem* row, int) {
        const int i = t->indexOfTopLevelItem(row);
        act(lv, [&lv, i] { lv.click_item(i); });
      });
      QObject::connect(t, &QTreeWidget::itemDoubleClicked, this, [this, &lv, t](QTreeWidgetItem* row, int) {
        const int i = t->indexOfTopLevelItem(row);
        act(lv, [&lv, i] { lv.dbl_click_item(i); });
      });
      w = t;
      break;
    }
    case ui::ControlKind::PictureBox: {
      auto* p = new PictureWidget(static_cast<ui::PictureBox&>(c), parent);
      // A picture widget reports clicks through its own callbacks rather than Qt signals, and they
      // go through act like every other input.
      p->on_click = [this, &c] { act(c, [&c] { c.click(); }); };
      p->on_dbl_click = [this, &c] { act(c, [&c] { c.dbl_click(); }); };
      w = p;
      break;
    }
  }
  w->setObjectName(object_name(c));
  // Every widget is filtered and mapped to its control, so key and focus events find the control.
  w->installEventFilter(this);
  by_widget_[w] = &c;
  v.widget = w;
  // The widget's own focus policy is kept; sync_tab_stop only takes the TabFocus bit away from it
  // and puts it back.
  v.focus_policy = w->focusPolicy();
  // A new widget joins the focus chain at its end.
  chained_.clear();
}

void FormWindow::report_typing(QLineEdit* edit, ui::Control& c, std::function<void(const std::wstring&)> type) {
  // textEdited comes only from the user; the text is handed to the control as a wide string.
  QObject::connect(edit, &QLineEdit::textEdited, this, [this, &c, type](const QString& text) {
    if (syncing_) return;
    const std::wstring t = ws(text);
    act(c, [&type, &t] { type(t); });
  });
}

void FormWindow::sync_common(ui::Control& c, QWidget* w) {
  // The palette starts from the parent's, so a control without colours of its own follows its
  // container.
  QRect r = pixels(c.rect());
  // A combo box is as high as its font makes it, whatever height it was given.
  if (c.kind() == ui::ControlKind::ComboBox) r.setHeight(std::max(r.height(), w->sizeHint().height()));
  // Geometry and font are set only when they differ, so an unchanged control causes no relayout.
  if (w->geometry() != r) w->setGeometry(r);
  const QFont font = fitted_font(c, *w, program_font(c.font()));
  if (w->font() != font) w->setFont(font);
  QPalette palette = w->parentWidget() ? w->parentWidget()->palette() : w->palette();
  // Black counts as no colour of its own: the palette's text colours stay as inherited.
  if (c.fore_color() != ui::kBlack) {
    const QColor color = qcolor(c.fore_color(), palette);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, color);
  }
  // A text box that takes no typing shows its text on the dialog's face, as
  // a value shown, not on an editor's ground that invites typing.
  const bool shows_only = c.kind() == ui::ControlKind::TextBox && static_cast<const ui::TextBox&>(c).locked() &&
                          c.back_color() == ui::kWindowBackground;
  const ui::Color back = shows_only ? ui::kButtonFace : c.back_color();
  // A back colour of its own (a picture box paints its ground itself).
  const bool own_back = back != ui::default_back_color(c.kind()) && c.kind() != ui::ControlKind::PictureBox;
  if (own_back) {
    const QColor color = qcolor(back, palette);
    for (auto role : {QPalette::Button, QPalette::Base, QPalette::Window}) palette.setColor(role, color);
  }
  // Only these kinds fill their background from the Window role; editors and buttons paint the
  // Base and Button roles set above themselves.
  const bool fills = own_back && (c.kind() == ui::ControlKind::Label || c.kind() == ui::ControlKind::Frame ||
                                  c.kind() == ui::ControlKind::OptionButton || c.kind() == ui::ControlKind::CheckBox);
  if (w->autoFillBackground() != fills) w->setAutoFillBackground(fills);
  w->setPalette(palette);
  if (w->toolTip() != qs(c.tool_tip())) w->setToolTip(qs(c.tool_tip()));
  w->setEnabled(c.enabled());
  w->setVisible(c.visible());
}

void FormWindow::sync_z_order(ui::Control& c, View& v) {
  // Acts only on a change since the last sync; a positive z order raises the widget, and any other
  // value leaves it where restack put it.
  if (c.z_order() == v.z_order) return;
  v.z_order = c.z_order();
  if (v.z_order > 0) v.widget->raise();
}

void FormWindow::restack() {
  if (!form_) return;
  // The widgets lie as the form's controls do, the back one first.
  for (ui::Control* c : form_->back_to_front()) {
    auto it = views_.find(c);
    if (it != views_.end() && it->second.widget) it->second.widget->raise();
  }
}

void FormWindow::sync(ui::Control& c, View& v) {
  if (!v.widget) return;
  // A text box that changed between one line and several gets a new editor.
  if (c.kind() == ui::ControlKind::TextBox && static_cast<ui::TextBox&>(c).multi_line() != v.multi_line) {
    QWidget* old = v.widget;
    // The old widget leaves by_widget_ at once, so its remaining events no longer reach the
    // control. It is hidden and deleted later, since this sync may run inside one of its own
    // signals, and the new editor is stacked just under it to take its place.
    by_widget_.erase(old);
    v.widget = nullptr;
    make(c, v);
    v.widget->stackUnder(old);
    old->hide();
    old->deleteLater();
  }
  ++syncing_;
  QWidget* w = v.widget;
  // The blocker silences this widget; syncing_ also covers widgets it does not reach, such as a
  // combo's inner editor and the focus events that the changes below cause.
  const QSignalBlocker block(w);
  sync_common(c, w);
  sync_z_order(c, v);
  sync_tab_stops_after(c, v);
  // A widget made since the last chain was linked (chained_ empty) gets its place now, except in a
  // refresh, which links once at its end.
  if (chained_.empty() && !refreshing_) apply_tab_order();
  switch (c.kind()) {
    case ui::ControlKind::CommandButton: {
      auto* b = static_cast<QPushButton*>(w);
      if (b->text() != display_text(c.caption())) b->setText(display_text(c.caption()));
      break;
    }
    case ui::ControlKind::Label: {
      auto* l = static_cast<QLabel*>(w);
      l->setAlignment(horizontal(c.alignment()) | Qt::AlignTop);
      if (l->text() != display_text(c.caption())) l->setText(display_text(c.caption()));
      break;
    }
    case ui::ControlKind::TextBox: {
      auto& tb = static_cast<ui::TextBox&>(c);
      const QString text = display_text(tb.text());
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->text() != text) {
          // The cursor stays where it was, cut to the new length: at 10 with a new text of 4
          // characters it goes to 4.
          const int pos = e->cursorPosition();
          e->setText(text);
          e->setCursorPosition(std::min(pos, static_cast<int>(text.size())));
        }
        e->setReadOnly(tb.locked());
        e->setAlignment(horizontal(c.alignment()) | Qt::AlignVCenter);
        // A selection is set only when the control has one and Qt's differs; a sel_length of 0
        // leaves Qt's selection alone.
        if (tb.sel_length() > 0 &&
            (e->selectionStart() != tb.sel_start() || e->selectedText().size() != tb.sel_length()))
          e->setSelection(tb.sel_start(), tb.sel_length());
      } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        if (m->toPlainText() != text) m->setPlainText(text);
        m->setReadOnly(tb.locked());
      }
      break;
    }
    case ui::ControlKind::ComboBox: {
      auto& cb = static_cast<ui::ComboBox&>(c);
      auto* box = static_cast<QComboBox*>(w);
      // The combo's blocker does not reach its inner editor, which would otherwise report the text
      // set below.
      const QSignalBlocker block_edit(box->lineEdit());
      QStringList items;
      for (const auto& item : cb.items()) items << qs(item);
      QStringList shown;
      for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
      // The items are replaced as a whole, and only when they differ, so an unchanged list keeps
      // its popup and state.
      if (shown != items) {
        box->clear();
        box->addItems(items);
      }
      if (box->currentIndex() != cb.list_index()) box->setCurrentIndex(cb.list_index());
      if (box->isEditable() && box->currentText() != qs(cb.text())) box->setEditText(qs(cb.text()));
      break;
    }
    case ui::ControlKind::OptionButton: {
      auto* r = static_cast<QRadioButton*>(w);
      r->setText(display_text(c.caption()));
      r->setChecked(static_cast<ui::OptionButton&>(c).value());
      break;
    }
    case ui::ControlKind::CheckBox: {
      auto* b = static_cast<QCheckBox*>(w);
      b->setText(display_text(c.caption()));
      b->setChecked(static_cast<ui::CheckBox&>(c).value());
      break;
    }
    case ui::ControlKind::Frame: static_cast<QGroupBox*>(w)->setTitle(display_text(c.caption())); break;
    case ui::ControlKind::ListView: sync_list(static_cast<ui::ListView&>(c), v); break;
    case ui::ControlKind::PictureBox: w->update(); break;
  }
  --syncing_;
}

void FormWindow::sync_list(ui::ListView& list, View& v) {
  auto* t = static_cast<ReportList*>(v.widget);
  const auto& columns = list.columns();
  // At least one column, so a list with no columns still shows its rows, under a hidden header.
  const int ncol = std::max<int>(1, static_cast<int>(columns.size()));
  QStringList headers;
  for (const auto& col : columns) headers << qs(col.header);
  if (t->columnCount() != ncol) t->setColumnCount(ncol);
  QStringList shown_headers;
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) shown_headers << t->headerItem()->text(i);
  if (shown_headers != headers) t->setHeaderLabels(headers);
  t->setHeaderHidden(columns.empty());
  // Every column but the last takes its width here; the last is set through set_last_column_width.
  for (int i = 0; i + 1 < static_cast<int>(columns.size()); ++i) {
    const int width = px_x(columns[static_cast<std::size_t>(i)].width);
    if (t->columnWidth(i) != width) t->setColumnWidth(i, width);
  }
  if (!columns.empty()) t->set_last_column_width(px_x(columns.back().width));

  // Rows: the rows already shown that still agree stay; items added at the
  // end are appended, anything else rebuilds the list. Items are only ever
  // appended or cleared, and every change is seen here, so the last row
  // shown stands for all before it unless it differs.
  const auto& items = list.items();
  // Five rows shown and seven items with the fifth row agreeing keep all five and append two. When
  // the last kept row differs, the first differing row is found and it and every row after it are
  // removed; with none left, the tree is cleared at once.
  const int n = static_cast<int>(items.size());
  int keep = std::min(n, t->topLevelItemCount());
  if (keep > 0 && !same_item(t->topLevelItem(keep - 1), items[static_cast<std::size_t>(keep) - 1], ncol)) {
    for (int i = 0; i < keep; ++i)
      if (!same_item(t->topLevelItem(i), items[static_cast<std::size_t>(i)], ncol)) {
        keep = i;
        break;
      }
  }
  bool rebuilt = false;
  if (keep < t->topLevelItemCount()) {
    if (keep == 0) t->clear();
    while (t->topLevelItemCount() > keep) delete t->takeTopLevelItem(t->topLevelItemCount() - 1);
    rebuilt = true;
  }
  if (keep < n) {
    QList<QTreeWidgetItem*> rows;
    for (int i = keep; i < n; ++i) rows << make_row(items[static_cast<std::size_t>(i)], ncol);
    t->addTopLevelItems(rows);
  }

  const int selected = list.selected();
  // A selection outside the items, -1 included, clears Qt's selection and current row.
  QTreeWidgetItem* row = selected >= 0 && selected < n ? t->topLevelItem(selected) : nullptr;
  if (row) {
    if (t->currentItem() != row) t->setCurrentItem(row);
    if (!row->isSelected()) row->setSelected(true);
  } else if (!t->selectedItems().isEmpty() || t->currentItem()) {
    t->clearSelection();
    t->setCurrentItem(nullptr);
  }
  const int top = list.top_item();
  // Scrolls only when the top item changed or rows were removed; a top of 3 with two items does
  // not scroll, but 3 is still kept as seen.
  if ((top != v.top_item || rebuilt) && top >= 0 && top < n) t->scrollToItem(t->topLevelItem(top));
  v.top_item = top;
}

void FormWindow::sync_tab_stops_after(ui::Control& c, View& v) {
  // For a control that paints its ground, a change in its visibility, enabled state, place or z
  // order marks every tab stop stale, and all are recomputed rather than this one alone.
  if (ui::paints_its_ground(c)) {
    const View::Place now{c.visible(), c.enabled(), c.rect(), c.z_order()};
    if (now != v.place) {
      v.place = now;
      tab_stops_stale_ = true;
    }
  }
  if (refreshing_) return;  // all of them once the refresh is done
  if (tab_stops_stale_)
    sync_tab_stops();
  else if (c.kind() == ui::ControlKind::OptionButton)
    sync_option_group(c);
  else
    sync_tab_stop(c, v);
}

void FormWindow::sync_tab_stops() {
  // Cleared first, so a sync that runs during this pass does not start another.
  tab_stops_stale_ = false;
  if (!form_) return;
  for (const auto& c : form_->controls()) {
    auto it = views_.find(c.get());
    if (it != views_.end() && it->second.widget) sync_tab_stop(*c, it->second);
  }
}

void FormWindow::apply_tab_order() {
  if (!form_) return;
  const std::vector<ui::Control*> order = form_->tab_order();
  // Nothing to do when the form's order is the one last linked. Controls without a widget, or that
  // never take focus, are skipped, and the chain links the one before them to the one after.
  if (std::equal(order.begin(), order.end(), chained_.begin(), chained_.end())) return;
  QWidget* previous = nullptr;
  for (const ui::Control* c : order) {
    auto it = views_.find(c);
    if (it == views_.end() || !it->second.widget || it->second.focus_policy == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, it->second.widget);
    previous = it->second.widget;
  }
  chained_.assign(order.begin(), order.end());
}

void FormWindow::sync_tab_stop(ui::Control& c, View& v) {
  // In an option group only the chosen button is a tab stop, or the first one when none is chosen:
  // in A, B, C with none chosen, only A takes Tab.
  bool stop = form_ && form_->takes_tab(c);
  if (c.kind() == ui::ControlKind::OptionButton) {
    const auto group = option_group(c);
    const auto chosen = std::find_if(group.begin(), group.end(), [](const ui::OptionButton* o) { return o->value(); });
    if (chosen != group.end())
      stop = stop && *chosen == &c;
    else
      stop = stop && !group.empty() && group.front() == &c;
  }
  // Only the TabFocus bit is removed, so the widget still takes the focus by a click.
  const auto policy = stop ? v.focus_policy : static_cast<Qt::FocusPolicy>(v.focus_policy & ~Qt::TabFocus);
  if (v.widget->focusPolicy() != policy) v.widget->setFocusPolicy(policy);
}

void FormWindow::sync_option_group(const ui::Control& option) {
  if (!form_) return;
  for (const auto& c : form_->controls()) {
    // Every option button in the container is redone, also hidden or disabled ones, which
    // option_group leaves out.
    if (c->kind() != ui::ControlKind::OptionButton || c->container() != option.container()) continue;
    auto it = views_.find(c.get());
    if (it != views_.end() && it->second.widget) sync_tab_stop(*c, it->second);
  }
}

std::vector<ui::OptionButton*> FormWindow::option_group(const ui::Control& option) const {
  std::vector<ui::OptionButton*> group;
  if (!form_) return group;
  // Only shown and enabled buttons, in the form's control order, which is the order the arrow keys
  // step through.
  for (const auto& c : form_->controls())
    if (c->kind() == ui::ControlKind::OptionButton && c->container() == option.container() &&
        ui::shown_and_enabled(*c))
      group.push_back(static_cast<ui::OptionButton*>(c.get()));
  return group;
}

bool FormWindow::choose_by_arrow(ui::Control& option, int key) {
  int step = 0;
  switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up:
    case Qt::Key_Left: step = -1; break;
    default: return false;
  }
  const auto group = option_group(option);
  const auto at = std::find(group.begin(), group.end(), &option);
  // An arrow key is taken even when nothing can move (a group of one, or an option outside the
  // group), so the radio button never moves the focus ring by itself.
  if (at == group.end() || group.size() < 2) return true;
  const auto n = static_cast<std::ptrdiff_t>(group.size());
  // Steps wrap around: from index 0 going up in a group of 3, (0 - 1 + 3) % 3 gives 2, the last
  // button.
  ui::OptionButton* next = group[static_cast<std::size_t>(((at - group.begin()) + step + n) % n)];
  if (QWidget* w = widget_of(*next)) w->setFocus(Qt::TabFocusReason);
  act(*next, [next] { next->click(); });
  return true;
}

void FormWindow::act(ui::Control& control, const std::function<void()>& action) {
  if (!form_) return;
  // The host runs program code that may destroy this window or detach it, which the pointer and
  // form_ are checked for afterwards. The control is synced again after that, so whatever it did,
  // including refusing an edit, shows on its widget.
  QPointer<FormWindow> self(this);
  host_.call(action);
  if (!self || !form_) return;
  auto it = views_.find(&control);
  if (it != views_.end()) sync(control, it->second);
}

void FormWindow::place(bool first) {
  const ui::Rect r = form_->rect();
  // The outer size less the frame: a form of 400 by 300 pixels gets a client area of 392 by 270; a
  // top-level control reaching to pixel 450 widens it to 454. It is never smaller than 120 by 40.
  int width = px_x(r.width) - kFrameWidth;
  int height = px_y(r.height) - kFrameHeight;
  // The client area holds every control, whatever outer size was given.
  for (const auto& c : form_->controls()) {
    if (c->container()) continue;
    const QRect cr = pixels(c->rect());
    width = std::max(width, cr.right() + 4);
    height = std::max(height, cr.bottom() + 4);
  }
  setFixedSize(std::max(width, 120), std::max(height, 40));
  // A later call moves the window only when the form's position changed; a new size alone stays
  // where the window is.
  if (!first && r.left == placed_rect_.left && r.top == placed_rect_.top) return;
  if (r.left == 0 && r.top == 0) {
    // No position of its own: the middle of the screen.
    const QScreen* s = screen();
    if (s) {
      const QRect area = s->availableGeometry();
      // Raised by half the frame's height, so the window with its frame is in the middle.
      move(area.center() - QPoint(this->width() / 2, this->height() / 2 + kFrameHeight / 2));
    }
  } else {
    move(px_x(r.left), px_y(r.top));
  }
}

void FormWindow::control_changed(ui::Control& control) {
  if (!form_) return;
  // A control the window has not seen before gets its widget here.
  sync(control, view(control));
}

void FormWindow::form_changed(ui::Form& form) {
  // A change to any other form is ignored.
  if (&form != form_) return;
  apply_tab_order();
  setWindowTitle(display_text(form.caption()));
  setEnabled(form.enabled());
  const ui::Rect r = form.rect();
  // Placed on the first change, and later only when the form's rect differs from the one placed.
  if (!placed_ || r.left != placed_rect_.left || r.top != placed_rect_.top || r.width != placed_rect_.width ||
      r.height != placed_rect_.height) {
    place(!placed_);
    placed_ = true;
    placed_rect_ = r;
  }
}

void FormWindow::focus_requested(ui::Control& control) {
  if (!form_) return;
  // Deferred: the request may come from inside a focus change under way.
  QPointer<QWidget> w = view(control).widget;
  // The widget is held by a QPointer, so one deleted before the timer fires is skipped.
  QTimer::singleShot(0, this, [w] {
    if (w) w->setFocus(Qt::OtherFocusReason);
  });
}

void FormWindow::form_destroyed(ui::Form& form) {
  // Only this window's own form is passed on to the host.
  if (&form == form_) host_.window_gone(form);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The window goes only when its form is unloaded; the form may refuse.
  event->ignore();
  // While the host is ending, or the form is disabled, the close box does nothing.
  if (!form_ || host_.ending() || !form_->enabled()) return;
  ui::Form* f = form_;
  host_.call([f] { f->close_box(); });
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  // Only unmodified keys, the keypad's included, are handled here; any other combination goes to
  // Qt.
  if (!form_ || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  ui::Form* f = form_;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter presses the button that has the focus, else the default button.
      if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
        b->click();
        return;
      }
      if (f->default_button()) {
        // Enter and Escape go to the form only when it has a default or cancel button; otherwise
        // Qt handles the key.
        host_.call([f] { f->press_enter(); });
        return;
      }
      break;
    case Qt::Key_Escape:
      if (f->cancel_button()) {
        host_.call([f] { f->press_escape(); });
        return;
      }
      break;
    default: break;
  }
  QWidget::keyPressEvent(event);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (form_ && type == QEvent::KeyPress) {
    // The arrow keys choose in an option group, as on every desktop; left
    // to the radio button, they would only move the focus ring (the
    // controls keep the group's one choice, not Qt).
    auto it = by_widget_.find(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Consumed only when choose_by_arrow took the key; other keys, and keys with modifiers, go on
    // as usual.
    if (it != by_widget_.end() && it->second->kind() == ui::ControlKind::OptionButton &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && choose_by_arrow(*it->second, key->key()))
      return true;
  }
  // Focus changes that sync causes are not reported, since syncing_ is raised then.
  if (form_ && !syncing_ && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
    auto it = by_widget_.find(watched);
    if (it != by_widget_.end()) {
      ui::Control* c = it->second;
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (type == QEvent::FocusIn) {
        // A popup, such as a combo's list, neither gives nor takes the control's focus, and focus
        // the form already has on this control is not reported again.
        if (reason != Qt::PopupFocusReason && form_->focused() != c) act(*c, [c] { c->focus_in(); });
      } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                 reason != Qt::MenuBarFocusReason) {
        // Switching to another window (a message box, another form) keeps
        // the control's focus; moving within the form takes it away.
        act(*c, [c] { c->focus_out(); });
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace dorv::front
