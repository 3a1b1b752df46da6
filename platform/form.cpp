#include "platform/form.h"

#include <algorithm>

#include "text/fileerror.h"

namespace dorv::ui {
namespace {
// Forms released while one of their procedures was running.
std::vector<std::unique_ptr<Form>>& pending_releases() {
  static std::vector<std::unique_ptr<Form>> forms;
  return forms;
}

void destroy_if_idle(Form* form) {
  auto& pending = pending_releases();
  auto it = std::find_if(pending.begin(), pending.end(), [form](const auto& p) { return p.get() == form; });
  if (it == pending.end() || form->busy()) return;  // a busy form is posted again when it ends
  std::unique_ptr<Form> gone = std::move(*it);
  pending.erase(it);
}

// The control's place on the form: its rectangle moved by those of its
// containers.
Rect on_form(const Control& c) {
  Rect r = c.rect();
  for (const Control* p = c.container(); p; p = p->container()) {
    r.left += p->rect().left;
    r.top += p->rect().top;
  }
  return r;
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

bool shown(const Control& c) {
  for (const Control* p = &c; p; p = p->container())
    if (!p->visible()) return false;
  return true;
}
}  // namespace

void release_form(std::unique_ptr<Form> form) {
  if (!form) return;
  if (!form->busy()) return;  // destroyed here
  form->release_pending_ = true;
  pending_releases().push_back(std::move(form));
}

Form::Form(std::wstring name) : name_(std::move(name)) {}

Form::~Form() {
  if (observer_) observer_->form_destroyed(*this);
}

void Form::changed() {
  if (observer_) observer_->form_changed(*this);
}

void Form::control_changed(Control& c) {
  if (observer_) observer_->control_changed(c);
}

void Form::focus_to(Control* c) { focused_ = c; }

std::vector<Control*> Form::back_to_front() const {
  std::vector<Control*> order;
  for (const auto& c : controls_) order.push_back(c.get());
  std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) { return a->z_order() < b->z_order(); });
  return order;
}

std::vector<Control*> Form::tab_order() const {
  std::vector<Control*> order = tab_order_;
  for (const auto& c : controls_)
    if (std::find(tab_order_.begin(), tab_order_.end(), c.get()) == tab_order_.end()) order.push_back(c.get());
  return order;
}

void Form::set_tab_order(std::vector<Control*> order) {
  std::vector<Control*> named;
  for (Control* c : order)
    if (c && &c->form() == this && std::find(named.begin(), named.end(), c) == named.end()) named.push_back(c);
  tab_order_ = std::move(named);
  changed();
}

bool Form::takes_tab(const Control& control) const {
  if (!control.tab_stop() || !shown_and_enabled(control)) return false;
  // A field that only shows a value is no place to type.
  if (control.kind() == ControlKind::TextBox && static_cast<const TextBox&>(control).locked()) return false;
  return !covered(control);
}

bool Form::covered(const Control& control) const {
  const std::vector<Control*> order = back_to_front();
  const Rect area = on_form(control);
  // The control lies under whatever its siblings drawn after it paint, and
  // so does each of its containers, under theirs.
  for (const Control* level = &control; level; level = level->container()) {
    const auto at = std::find(order.begin(), order.end(), level);
    if (at == order.end()) return false;
    for (auto it = at + 1; it != order.end(); ++it) {
      const Control& other = **it;
      if (other.container() == level->container() && paints_its_ground(other) && shown(other) &&
          inside(area, on_form(other)))
        return true;
    }
  }
  return false;
}

void Form::set_caption(std::wstring caption) {
  caption_ = std::move(caption);
  changed();
}

void Form::move(Rect rect) {
  rect_ = rect;
  changed();
}

void Form::set_enabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

void Form::run_event(const std::function<void()>& handler) {
  // Counts the procedures running, whatever way they end; a form released
  // meanwhile is destroyed once the event that ran the last of them is over.
  struct Running {
    Form& form;
    explicit Running(Form& f) : form(f) { ++form.running_; }
    ~Running() {
      if (--form.running_ == 0 && form.release_pending_ && has_host()) {
        Form* f = &form;
        host().post([f] { destroy_if_idle(f); });
      }
    }
  } running(*this);
  try {
    handler();
  } catch (const FileError& e) {
    // A file the procedure could not read or write: the user is told in
    // Russian and the program goes on; what is stored was never half-written.
    show_file_error(e);
  } catch (const std::exception& e) {
    host().unhandled_error(e.what());
  }
}

void Form::load() {
  if (loaded_) return;
  loaded_ = true;
  run_event([this] { form_load(); });
}

void Form::show(ShowMode mode) {
  load();
  if (!loaded_) return;  // Load may have unloaded the form again
  visible_ = true;
  modal_ = mode == ShowMode::Modal;
  changed();
  host().show_form(*this, mode);
}

void Form::hide() {
  if (!visible_) return;
  visible_ = false;
  changed();
  host().hide_form(*this);
}

bool Form::unload(UnloadMode mode) {
  if (!loaded_) return true;
  bool cancel = false;
  run_event([&] { query_unload(cancel, mode); });
  if (cancel) return false;
  run_event([this] { form_unload(); });
  loaded_ = false;
  visible_ = false;
  modal_ = false;
  focused_ = nullptr;
  changed();
  host().form_unloaded(*this);
  return true;
}

bool Form::press_enter() { return default_button_ && default_button_->click(); }

bool Form::press_escape() { return cancel_button_ && cancel_button_->click(); }

Control* Form::find(std::wstring_view name, int index) const {
  for (const auto& c : controls_)
    if (c->name() == name && c->index() == index) return c.get();
  return nullptr;
}

}  // namespace dorv::ui
