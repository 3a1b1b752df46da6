// The window of one form: a widget per control at its place, kept in step
// with the controls through the form's observer, and the user's actions
// reported back to the controls. Nothing here knows any particular form.
#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "platform/form.h"

class QEventLoop;
class QLineEdit;

namespace dorv::front {

class QtHost;

class FormWindow : public QWidget, public ui::FormObserver {
 public:
  FormWindow(QtHost& host, ui::Form& form);
  ~FormWindow() override;

  // The form shown, null once it is gone.
  ui::Form* form() const { return form_; }
  // The form was unloaded or destroyed: the window no longer touches it.
  void detach();
  QWidget* widget_of(const ui::Control& control) const;
  // Makes the widgets of controls that have none, brings every widget up to
  // date and places the window (its position only the first time).
  void refresh();

  // The event loop of a modal show, while one runs.
  QEventLoop* modal_loop = nullptr;

  // ---- FormObserver ----
  void control_changed(ui::Control& control) override;
  void form_changed(ui::Form& form) override;
  void focus_requested(ui::Control& control) override;
  void form_destroyed(ui::Form& form) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct View {
    QWidget* widget = nullptr;
    Qt::FocusPolicy focus_policy = Qt::NoFocus;  // the widget's own, as made
    bool multi_line = false;  // a text box: the kind of editor made for it
    int top_item = -1;        // a list view: the item last scrolled into view
    int z_order = 0;          // the control's z-order the widget was raised for
    // A control that paints its ground, as it stood when the tab stops were
    // last worked out: what it covers follows from it.
    struct Place {
      bool visible = false;
      bool enabled = false;
      ui::Rect rect;
      int z_order = 0;
      bool operator==(const Place&) const = default;
    } place;
  };
  View& view(ui::Control& control);
  void make(ui::Control& control, View& v);
  void sync(ui::Control& control, View& v);
  // What the user types into a line editor goes to the control.
  void report_typing(QLineEdit* edit, ui::Control& control, std::function<void(const std::wstring&)> type);
  void sync_common(ui::Control& control, QWidget* w);
  void sync_z_order(ui::Control& control, View& v);
  void restack();
  void sync_list(ui::ListView& list, View& v);
  // Whether Tab stops at the control's widget: where the form says it
  // takes Tab (elsewhere the focus comes by a click alone), and of an
  // option group only at the chosen option (the first one shown while none
  // is chosen).
  void sync_tab_stop(ui::Control& control, View& v);
  // The tab stop of the control that changed, or of every control when the
  // change may cover others or bring them back into view.
  void sync_tab_stops_after(ui::Control& control, View& v);
  void sync_tab_stops();
  // The widgets' focus chain in the form's tab order.
  void apply_tab_order();
  // The tab stops of every option of the option's group.
  void sync_option_group(const ui::Control& option);
  // The option buttons of the option's group (those of its container) that
  // are shown and enabled, in the form's order.
  std::vector<ui::OptionButton*> option_group(const ui::Control& option) const;
  // An arrow key pressed on an option button chooses the group's next
  // (Down, Right) or previous (Up, Left) option, round from the last to the
  // first, and puts the focus there. False for any other key.
  bool choose_by_arrow(ui::Control& option, int key);
  // Runs a user's action on a control, then shows the control's state (the
  // control may have refused the action).
  void act(ui::Control& control, const std::function<void()>& action);
  void place(bool first);

  QtHost& host_;
  ui::Form* form_;
  std::map<const ui::Control*, View> views_;
  std::map<const QObject*, ui::Control*> by_widget_;
  int syncing_ = 0;
  int refreshing_ = 0;            // every control is being brought up to date
  bool tab_stops_stale_ = false;  // a change may have covered or uncovered others
  // The tab order the focus chain was set to; empty while it is to be set.
  std::vector<const ui::Control*> chained_;
  bool placed_ = false;
  ui::Rect placed_rect_;
};

}  // namespace dorv::front
